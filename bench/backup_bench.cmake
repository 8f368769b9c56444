# The backup of a database of 100,000 documents through the administration
# program against the tools called directly: the backup API plus libzip
# (SQLite), pg_dump (PostgreSQL with scripts/pg-harness run).
add_executable(qel_backup_bench ${CMAKE_CURRENT_LIST_DIR}/backup_bench.cpp)
qel_target_defaults(qel_backup_bench)
target_link_libraries(qel_backup_bench PRIVATE qel_admin_database qel_shared qel_dataserver qel_bench_baselines)
