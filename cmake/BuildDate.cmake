# Writes the build's date into one small source file, run at every build:
#   cmake -DOUTPUT=<file.cpp> -P BuildDate.cmake
# The file changes once a day at most, so only it is compiled again; the date
# follows SOURCE_DATE_EPOCH when that is set (reproducible builds).
string(TIMESTAMP QEL_BUILD_DATE "%Y-%m-%d")
set(text "// Generated at build time by cmake/BuildDate.cmake; do not edit.\n")
string(APPEND text "extern const char qelBuildDate[];\n")
string(APPEND text "const char qelBuildDate[] = \"${QEL_BUILD_DATE}\";\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
