# The data server and record cache on SQLite and PostgreSQL against plain Qt
# SQL and libpq: open and read 100,000 rows, UpdateBatch of 1,000 rows, and 8
# concurrent clients saving documents (run it with scripts/pg-harness run).
add_executable(qel_pg_bench ${CMAKE_CURRENT_LIST_DIR}/pg_bench.cpp)
qel_target_defaults(qel_pg_bench)
target_link_libraries(qel_pg_bench PRIVATE qel_dataserver qel_bench_baselines)
