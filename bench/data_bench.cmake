# Opening and reading a data object of the client's data layer (with the
# user's rights condition) against the same work done on the record cache.
add_executable(qel_data_bench ${CMAKE_CURRENT_LIST_DIR}/data_bench.cpp)
qel_target_defaults(qel_data_bench)
target_link_libraries(qel_data_bench PRIVATE qel_data benchmark::benchmark)
