# Building the demo database the client makes on its first start.
add_executable(qel_template_bench ${CMAKE_CURRENT_LIST_DIR}/template_bench.cpp)
qel_target_defaults(qel_template_bench)
target_link_libraries(qel_template_bench PRIVATE qel_shared benchmark::benchmark)
