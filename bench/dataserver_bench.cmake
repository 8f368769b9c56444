# Logon to a database with 1,000 users and 10,000 option rows through the data
# server, against the raw SQLite statements the same logon needs.
add_executable(qel_dataserver_bench ${CMAKE_CURRENT_LIST_DIR}/dataserver_bench.cpp)
qel_target_defaults(qel_dataserver_bench)
target_link_libraries(qel_dataserver_bench PRIVATE qel_dataserver qel_bench_baselines)
