# The archive's synchronisation of 100,000 new documents of three rows against
# a plain INSERT ... SELECT of the same rows over the same route (the archive
# attached to the live connection), and a second run after 1% changed.
add_executable(qel_archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp)
qel_target_defaults(qel_archive_bench)
target_link_libraries(qel_archive_bench PRIVATE qel_admin_archive qel_dataserver qel_shared qel_bench_baselines)
