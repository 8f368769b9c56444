# Rows pasted into the rows grid of a sales invoice in its document window
# (the real sheet and form scripts on the demo database): 250 copied rows
# into an invoice with no rows and with 500.
add_executable(qel_paste_bench ${CMAKE_CURRENT_LIST_DIR}/paste_bench.cpp)
qel_target_defaults(qel_paste_bench)
target_link_libraries(qel_paste_bench PRIVATE qel_windows qel_sheet qel_scripting qel_shell qel_basic
  benchmark::benchmark)
