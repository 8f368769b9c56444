# The upgrade of an older database of 100,000 documents through the data
# server against the same statements run plainly (SQLite; PostgreSQL with
# scripts/pg-harness run).
add_executable(qel_upgrade_bench ${CMAKE_CURRENT_LIST_DIR}/upgrade_bench.cpp)
qel_target_defaults(qel_upgrade_bench)
target_link_libraries(qel_upgrade_bench PRIVATE qel_shared qel_dataserver qel_bench_baselines)
