# Translation of a typical filtered SELECT against executing it on a
# 10,000-row SQLite table (goal: translation below 5 % of execution).
find_package(SQLite3 REQUIRED)
add_executable(qel_sql_bench ${CMAKE_CURRENT_LIST_DIR}/sql_bench.cpp)
qel_target_defaults(qel_sql_bench)
target_link_libraries(qel_sql_bench PRIVATE qel_sql SQLite::SQLite3 benchmark::benchmark)
