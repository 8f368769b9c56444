# Suites that run on both database kinds: tests named ".../SQLite" run
# freely, those named ".../PostgreSQL" share throw-away clusters for the
# whole CTest run (scripts/pg-harness, the fixtures qel_pg, qel_pg2 and
# qel_pg3 below) and run one at a time on each, since logins are the
# cluster's and not one database's. Three clusters cut the longest chain of
# the run to a third: a test goes to the second when the last letter of its
# name is one of QEL_PG_CLUSTER2_ENDINGS, to the third when it is one of
# QEL_PG_CLUSTER3_ENDINGS, else to the first (a split that needs no list of
# tests and comes out about even in time).
set(QEL_PG_CLUSTER_DIR ${CMAKE_BINARY_DIR}/pg-cluster)
set(QEL_PG_CLUSTER2_DIR ${CMAKE_BINARY_DIR}/pg-cluster-2)
set(QEL_PG_CLUSTER3_DIR ${CMAKE_BINARY_DIR}/pg-cluster-3)
set(QEL_PG_CLUSTER2_ENDINGS s y w k)
set(QEL_PG_CLUSTER3_ENDINGS e n m p)

foreach(cluster IN ITEMS "qel_pg;${QEL_PG_CLUSTER_DIR}" "qel_pg2;${QEL_PG_CLUSTER2_DIR}"
                         "qel_pg3;${QEL_PG_CLUSTER3_DIR}")
  list(GET cluster 0 fixture)
  list(GET cluster 1 dir)
  add_test(NAME ${fixture}_cluster_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-harness start ${dir})
  add_test(NAME ${fixture}_cluster_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-harness stop ${dir})
  set_tests_properties(${fixture}_cluster_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 180)
  set_tests_properties(${fixture}_cluster_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 120)
endforeach()

# The gtest filter of the PostgreSQL tests whose names end in one of the
# letters: "*s/PostgreSQL:*y/PostgreSQL:...".
function(qel_pg_endings_filter out)
  set(patterns "")
  foreach(letter IN LISTS ARGN)
    list(APPEND patterns "*${letter}/PostgreSQL")
  endforeach()
  list(JOIN patterns ":" patterns)
  set(${out} "${patterns}" PARENT_SCOPE)
endfunction()
qel_pg_endings_filter(QEL_PG_CLUSTER2_FILTER ${QEL_PG_CLUSTER2_ENDINGS})
qel_pg_endings_filter(QEL_PG_CLUSTER3_FILTER ${QEL_PG_CLUSTER3_ENDINGS})

# The cluster (pg_cluster.h): finds the run's cluster or starts one of its own.
add_library(qel_pg_cluster STATIC ${CMAKE_CURRENT_LIST_DIR}/pg_cluster.h ${CMAKE_CURRENT_LIST_DIR}/pg_cluster.cpp)
qel_target_defaults(qel_pg_cluster)
target_include_directories(qel_pg_cluster PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(qel_pg_cluster PRIVATE QEL_PG_HARNESS="${PROJECT_SOURCE_DIR}/scripts/pg-harness")
target_link_libraries(qel_pg_cluster PUBLIC Qt6::Core)

# Databases, superuser connections, logins and the clean-up (pg_server.h);
# statements and queries past the server on either kind (raw_db.h).
add_library(qel_pg_server STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pg_server.h ${CMAKE_CURRENT_LIST_DIR}/pg_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_db.h ${CMAKE_CURRENT_LIST_DIR}/raw_db.cpp)
qel_target_defaults(qel_pg_server)
target_link_libraries(qel_pg_server PUBLIC qel_pg_cluster qel_dataserver GTest::gtest Qt6::Sql)

# qel_add_backend_test(<name> SOURCES ... [DEPS ...] [SLOW <gtest filter>])
# A GoogleTest program whose parameterised suites name their instances
# ".../SQLite" and ".../PostgreSQL"; the PostgreSQL ones get the cluster.
# The tests the SLOW filter names get 600 seconds instead of 120 (see
# qel_add_test).
function(qel_add_backend_test name)
  cmake_parse_arguments(ARG "" "SLOW" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qel_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qel_pg_server qel_test_main)
  set_property(GLOBAL APPEND PROPERTY QEL_TEST_PROGRAMS ${name})
  # gtest_discover_tests hands PROPERTIES on as a flat list, so an ENVIRONMENT
  # of several variables would be split into property names and values: each
  # test gets one variable. The others have their defaults in test_main and
  # test_support.h (offscreen platform, the tests folder of the source tree).
  set(second "${QEL_PG_CLUSTER2_FILTER}")
  set(third "${QEL_PG_CLUSTER3_FILTER}")
  set(sqlite "-*/PostgreSQL")
  set(postgres "*/PostgreSQL-${second}:${third}")
  set(postgres2 "${second}")
  set(postgres3 "${third}")
  set(timeout 120)
  foreach(slow IN ITEMS OFF ON)
    if(slow)
      if(NOT ARG_SLOW)
        break()
      endif()
      # The slow ones, few, all on the first cluster.
      set(sqlite "${ARG_SLOW}-*/PostgreSQL")
      set(postgres "${ARG_SLOW}-*/SQLite")
      set(postgres2 "")
      set(postgres3 "")
      set(timeout 600)
    elseif(ARG_SLOW)
      set(sqlite "-*/PostgreSQL:${ARG_SLOW}")
      set(postgres "*/PostgreSQL-${second}:${third}:${ARG_SLOW}")
      set(postgres2 "${second}-${ARG_SLOW}")
      set(postgres3 "${third}-${ARG_SLOW}")
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${sqlite}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout} LABELS ${name})
    foreach(cluster IN ITEMS "qel_pg;${QEL_PG_CLUSTER_DIR};${postgres}" "qel_pg2;${QEL_PG_CLUSTER2_DIR};${postgres2}"
                             "qel_pg3;${QEL_PG_CLUSTER3_DIR};${postgres3}")
      list(GET cluster 0 fixture)
      list(GET cluster 1 dir)
      list(GET cluster 2 filter)
      if(filter STREQUAL "")
        continue()
      endif()
      gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${filter}"
        PROPERTIES ENVIRONMENT "QEL_PG_CLUSTER=${dir}"
                   FIXTURES_REQUIRED ${fixture}
                   RESOURCE_LOCK ${fixture}
                   TIMEOUT ${timeout}
                   LABELS ${name})
    endforeach()
  endforeach()
endfunction()

# qel_pg_required_check(<program> <gtest filter>)
# Runs the PostgreSQL tests of <program> that the filter names against a
# cluster folder that holds no cluster: when the run requires PostgreSQL
# (QEL_PG_REQUIRED, as scripts/test sets it) they must fail, else skip.
function(qel_pg_required_check program filter)
  set(env "QT_QPA_PLATFORM=offscreen" "QEL_PG_CLUSTER=${CMAKE_BINARY_DIR}/no-pg-cluster")
  add_test(NAME qel_pg_required_fails/${program}
           COMMAND ${program} --gtest_filter=${filter})
  set_tests_properties(qel_pg_required_fails/${program} PROPERTIES
    ENVIRONMENT "${env};QEL_PG_REQUIRED=1"
    PASS_REGULAR_EXPRESSION "PostgreSQL is required in this run"
    FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  PASSED  \\] [1-9]"
    TIMEOUT 120)
  add_test(NAME qel_pg_not_required_skips/${program}
           COMMAND ${program} --gtest_filter=${filter})
  set_tests_properties(qel_pg_not_required_skips/${program} PROPERTIES
    ENVIRONMENT "${env};QEL_PG_REQUIRED=0"
    PASS_REGULAR_EXPRESSION "\\[  SKIPPED \\] [1-9]"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|PostgreSQL is required"
    TIMEOUT 120)
endfunction()

# A second cluster that takes TLS only on 127.0.0.1 (pg-harness --tls, a
# throw-away certificate authority): a program's PostgreSQL tests run once
# more against it, every connection verifying the server's certificate, as on
# an office's server.
set(QEL_PG_TLS_CLUSTER_DIR ${CMAKE_BINARY_DIR}/pg-tls-cluster)
add_test(NAME qel_pg_tls_cluster_start
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-harness start ${QEL_PG_TLS_CLUSTER_DIR} --tls)
add_test(NAME qel_pg_tls_cluster_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-harness stop ${QEL_PG_TLS_CLUSTER_DIR})
set_tests_properties(qel_pg_tls_cluster_start PROPERTIES FIXTURES_SETUP qel_pg_tls TIMEOUT 180)
set_tests_properties(qel_pg_tls_cluster_stop PROPERTIES FIXTURES_CLEANUP qel_pg_tls TIMEOUT 120)

# qel_add_tls_run(<backend test program>): its PostgreSQL tests over TLS, each
# a test of its own ("<test>/OverTls") with the time of one test, as on the
# plain cluster: one test running them all outgrew any time on a busy machine.
function(qel_add_tls_run name)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "*/PostgreSQL"
    TEST_SUFFIX "/OverTls"
    PROPERTIES ENVIRONMENT "QEL_PG_CLUSTER=${QEL_PG_TLS_CLUSTER_DIR}"
               FIXTURES_REQUIRED qel_pg_tls
               RESOURCE_LOCK qel_pg_tls
               TIMEOUT 120
               LABELS ${name})
endfunction()
