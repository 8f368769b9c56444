# A user field's type changed on a table of 100,000 rows through the data
# server against the plain rebuild (SQLite) and ALTER TABLE ... TYPE
# (PostgreSQL with scripts/pg-harness run).
add_executable(qel_userfield_bench ${CMAKE_CURRENT_LIST_DIR}/userfield_bench.cpp)
qel_target_defaults(qel_userfield_bench)
target_link_libraries(qel_userfield_bench PRIVATE qel_shared qel_dataserver qel_bench_baselines)
