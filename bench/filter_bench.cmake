# Filter by selection, undo and a new order of a list of 100,000 articles,
# to the first rows painted, against the same condition or order as one
# plain query, on SQLite and (under scripts/pg-harness run) on PostgreSQL.
add_executable(qel_filter_bench ${CMAKE_CURRENT_LIST_DIR}/filter_bench.cpp)
qel_target_defaults(qel_filter_bench)
target_link_libraries(qel_filter_bench PRIVATE qel_search qel_bench_baselines)
