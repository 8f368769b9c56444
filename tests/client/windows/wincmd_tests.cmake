# The data windows' command handlers: the command table, the dispatch, the
# decisions, and the handlers over a fake window.
set(QEL_WINCMD_TEST_SOURCES
  wincmdtable_test.cpp
  wincmddecide_test.cpp
  wincmd_fixture.h wincmd_fixture.cpp
  wincmd_handlers_test.cpp
)
# The commands on a real window over a copy of the demo database.
set(QEL_WINCMD_DB_TEST_SOURCES
  ../data/data_fixture.h ../data/data_fixture.cpp
  ../grid/grid_fixture.h ../grid/grid_fixture.cpp
  wincmd_list_test.cpp
)
