# The data grid over a 100,000-row table: from Init to the first rows painted
# against the record cache's own open and first block, and scrolling through
# every row.
add_executable(qel_grid_bench ${CMAKE_CURRENT_LIST_DIR}/grid_bench.cpp)
qel_target_defaults(qel_grid_bench)
target_link_libraries(qel_grid_bench PRIVATE qel_grid benchmark::benchmark)
