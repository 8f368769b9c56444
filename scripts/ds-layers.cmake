# The layers of the data server (src/components/dataserver): which of its
# folders may include which. A folder includes only the folders below it in
# QEL_DS_LAYERS; an include that points up fails the check.
#
#   cmake -DROOT=src/components/dataserver -P scripts/ds-layers.cmake
#       checks (the test run runs it as the test "dataserver_layers")
#   cmake -DROOT=src/components/dataserver -DMAP=ON -P scripts/ds-layers.cmake
#       prints the include graph between the folders, every include named
#
# A folder that is not in the list fails too: a new folder gets its place here
# and in docs/architecture.md.

# Bottom to top.
set(QEL_DS_LAYERS core backends schema access server cache)

# No upward include is tolerated: a lower folder reaches a higher one only
# through an interface of its own that the higher one implements and installs
# (core/access_hooks.h held by the session, the server's RecordsFactory).

if(NOT ROOT)
  message(FATAL_ERROR "ds-layers: give -DROOT=<src/components/dataserver>")
endif()

get_filename_component(ROOT ${ROOT} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "ds-layers: no sources under ${ROOT}")
endif()
list(SORT sources)
list(JOIN QEL_DS_LAYERS " < " order)
set(faults "")
foreach(file IN LISTS sources)
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(from STREQUAL file)
    list(APPEND faults "${file}: a file at the top of the data server, it belongs in one of its folders")
    continue()
  endif()
  list(FIND QEL_DS_LAYERS ${from} fromLayer)
  if(fromLayer LESS 0)
    list(APPEND faults "${from}/: a folder without a layer, give it its place in scripts/ds-layers.cmake")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]components/dataserver/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*components/dataserver/([^\">]+).*" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" to "${target}")
    if(to STREQUAL from)
      continue()
    endif()
    set(edge "${file} -> ${target}")
    if(MAP)
      message(STATUS "${from} -> ${to}: ${edge}")
    endif()
    list(FIND QEL_DS_LAYERS ${to} toLayer)
    if(toLayer LESS 0)
      list(APPEND faults "${edge}: ${to}/ is no folder of the layers")
    elseif(toLayer GREATER fromLayer)
      list(APPEND faults "${edge}: ${from}/ is below ${to}/ (${order})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Upward includes between the data server's folders:\n  ${text}")
endif()
