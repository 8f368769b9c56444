# The quick find (typed text to first hits shown) and FindEx over 100,000
# articles against the same LIKE query done plainly, on SQLite and (under
# scripts/pg-harness run) on PostgreSQL.
add_executable(qel_search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
qel_target_defaults(qel_search_bench)
target_link_libraries(qel_search_bench PRIVATE qel_search qel_bench_baselines)
