# Deletion of 100,000 archived sales orders of three rows on a database
# server: the counts live and in the archive against the deletes themselves.
add_executable(qel_archive_delete_bench ${CMAKE_CURRENT_LIST_DIR}/archive_delete_bench.cpp)
qel_target_defaults(qel_archive_delete_bench)
target_link_libraries(qel_archive_delete_bench PRIVATE qel_admin_archive qel_dataserver qel_shared qel_bench_baselines)
