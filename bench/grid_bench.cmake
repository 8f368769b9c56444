# The data grid over a million articles: Init to the first rows painted at
# 100,000 rows against a frame, the count of the whole set after the first
# paint at 10,000, 100,000 and 1,000,000 rows, and scrolling through every row.
add_executable(qel_grid_bench ${CMAKE_CURRENT_LIST_DIR}/grid_bench.cpp)
qel_target_defaults(qel_grid_bench)
target_link_libraries(qel_grid_bench PRIVATE qel_grid qel_bench_baselines)
