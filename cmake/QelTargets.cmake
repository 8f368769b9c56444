# Helpers shared by every target of the suite.

set(QEL_PCH_HEADER ${PROJECT_SOURCE_DIR}/src/qel_pch.h)

# The precompiled header is compiled once, by qel_pch, and every target reuses
# it: one header of the standard library and QtCore instead of one copy per
# target (some 140 MB and 15 s each). Every target gets the same warnings,
# definitions and Qt linkage as qel_pch; -Winvalid-pch makes a target whose
# flags stop matching fail to build (with -Werror) instead of silently
# compiling without the header.
add_library(qel_pch STATIC ${PROJECT_SOURCE_DIR}/src/qel_pch.cpp)
target_link_libraries(qel_pch PUBLIC Qt6::Core)
target_precompile_headers(qel_pch PRIVATE ${QEL_PCH_HEADER})

# Warnings and common settings for one of our own targets.
function(qel_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Winvalid-pch)
  if(QEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()
qel_target_flags(qel_pch)

function(qel_target_defaults target)
  qel_target_flags(${target})
  target_precompile_headers(${target} REUSE_FROM qel_pch)
  if(QEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# qel_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per folder under src/ (or tools/). DEPS are the
# libraries its headers include: whoever links it gets them too. PRIVATE_DEPS
# are used by its sources only and stay hidden from the libraries above.
# A library exposes only its own headers: they are reached as
# "<folder>/<file>.h" (e.g. "components/sql/sql.h") through an include root
# of its own in the build tree that holds nothing but a link to its folder,
# so a file can include only the headers of the libraries it links, and an
# include that points up a layer, or at a library not named here, does not
# build.
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qel_target_defaults(${name})
  qel_expose_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qel_expose_headers(<target> <folder>)
# Makes <folder>'s headers reachable for <target> and whoever links it, as
# the folder's path below its top folder (src/components/sql ->
# "components/sql/..."; tools/textconv -> "textconv/...").
function(qel_expose_headers target folder)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${folder})
  string(REGEX REPLACE "^[^/]+/(.*)$" "\\1" rel "${rel}")
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${root}/${rel} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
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
  set_property(GLOBAL APPEND PROPERTY QEL_TEST_PROGRAMS ${name})
  set(filter "*")
  if(ARG_SLOW)
    set(filter "-${ARG_SLOW}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_SLOW}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 TIMEOUT 600
                 LABELS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${filter}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120
               LABELS ${name})
endfunction()

# qel_links_to(<target> <library> <out>)
# Sets <out> to TRUE when <target> links <library>, directly or through the
# libraries it links (the project's own; imported ones are not followed).
function(qel_links_to target library out)
  set(todo ${target})
  set(seen "")
  set(${out} FALSE PARENT_SCOPE)
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL library)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND todo ${links})
      endif()
    endforeach()
  endwhile()
endfunction()

# qel_link_into_test_programs(<object library> <library>)
# Links the object library into every test program so far (qel_add_test,
# qel_add_backend_test) that links <library>: its objects join the program
# whole, so what they set up before main() runs.
function(qel_link_into_test_programs objects library)
  get_property(programs GLOBAL PROPERTY QEL_TEST_PROGRAMS)
  foreach(program ${programs})
    qel_links_to(${program} ${library} links)
    if(links)
      target_link_libraries(${program} PRIVATE ${objects})
    endif()
  endforeach()
endfunction()
