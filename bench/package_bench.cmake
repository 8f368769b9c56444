# Importing a signed data package against applying the same files unpacked
# (100,000 article rows; SQLite, and PostgreSQL under scripts/pg-harness run).
add_executable(qel_package_bench ${CMAKE_CURRENT_LIST_DIR}/package_bench.cpp)
qel_target_defaults(qel_package_bench)
target_link_libraries(qel_package_bench PRIVATE qel_packwriter qel_admin_database qel_shared qel_bench_baselines)
