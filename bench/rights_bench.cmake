# A click of the object-rights page on PostgreSQL (100 users) against its
# UPDATE and GRANT/REVOKE through libpq (run it with scripts/pg-harness run).
add_executable(qel_rights_bench ${CMAKE_CURRENT_LIST_DIR}/rights_bench.cpp)
qel_target_defaults(qel_rights_bench)
target_link_libraries(qel_rights_bench PRIVATE qel_dataserver qel_bench_baselines)
