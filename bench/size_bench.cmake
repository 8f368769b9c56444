# The list window, filter, order, find, a 1,000-page report and the stock
# over the bench database (tools/benchdb) at 100,000 and 1,000,000 invoice
# rows, made once into a cache folder.
add_executable(qel_size_bench ${CMAKE_CURRENT_LIST_DIR}/size_bench.cpp)
qel_target_defaults(qel_size_bench)
target_link_libraries(qel_size_bench PRIVATE qel_benchdb qel_admin_archive qel_search qel_grid qel_report qel_servfunc qel_shared
  qel_bench_baselines)
