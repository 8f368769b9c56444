# Helpers shared by every target of the suite.

set(QEL_PCH_HEADER ${PROJECT_SOURCE_DIR}/src/qel_pch.h)

# Warnings and common settings for one of our own targets.
function(qel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  target_precompile_headers(${target} PRIVATE ${QEL_PCH_HEADER})
  if(QEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# qel_add_library(<name> SOURCES ... [DEPS ...])
# One static library per folder under src/.
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qel_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# qel_add_test(<name> SOURCES ... [DEPS ...] [SLOW <gtest filter>])
# One GoogleTest executable; every test case becomes a CTest test that runs
# with the offscreen platform so that widget tests need no display. The
# tests the SLOW filter names are heavy by design (inputs of 100,000 terms)
# and get 600 seconds instead of 120 in a loaded parallel run.
function(qel_add_test name)
  cmake_parse_arguments(ARG "" "SLOW" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qel_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qel_test_main)
  set(filter "*")
  if(ARG_SLOW)
    set(filter "-${ARG_SLOW}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_SLOW}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 TIMEOUT 600)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${filter}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
