# The Basic script engine against Lua 5.4 (the lua5.4 interpreter, run as a child process).
add_executable(qel_basic_bench ${CMAKE_CURRENT_LIST_DIR}/basic_bench.cpp)
qel_target_defaults(qel_basic_bench)
target_link_libraries(qel_basic_bench PRIVATE qel_basic benchmark::benchmark)
