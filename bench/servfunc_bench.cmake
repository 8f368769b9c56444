# Stock quantity and cost of 1,000 articles over 100,000 stock rows through
# the server functions against the same aggregate as one plain SQL statement
# (SQLite; PostgreSQL with scripts/pg-harness run).
add_executable(qel_servfunc_bench ${CMAKE_CURRENT_LIST_DIR}/servfunc_bench.cpp)
qel_target_defaults(qel_servfunc_bench)
target_link_libraries(qel_servfunc_bench PRIVATE qel_servfunc qel_shared qel_dataserver qel_bench_baselines)
