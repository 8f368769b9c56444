# The data windows' command handlers: the dispatch, the decisions, the
# handlers over a fake window, and a list window on the demo database (with
# the grid tests' fixture, which the program already holds).
set(QEL_WINCMD_TEST_SOURCES
  wincmd_dispatch_test.cpp
  wincmd_enable_test.cpp
  wincmd_filter_test.cpp
  wincmd_decisions_test.cpp
  wincmd_fixture.h wincmd_fixture.cpp
  wincmd_handlers_test.cpp
  wincmd_list_test.cpp
  wincmd_aggregate_test.cpp
  wincmd_views_test.cpp
  wincmd_rows_test.cpp
  wincmd_reports_test.cpp
  wincmd_print_test.cpp
  wincmd_export_test.cpp
  wincmd_formprops_test.cpp
)
