# The data windows' command handlers: the command table, the dispatch, the
# decisions, and the handlers over a fake window.
set(QEL_WINCMD_TEST_SOURCES
  wincmdtable_test.cpp
  wincmddecide_test.cpp
  wincmd_fixture.h wincmd_fixture.cpp
  wincmd_handlers_test.cpp
)
