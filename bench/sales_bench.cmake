# The balance of one partner over 100,000 documents and 200,000 voucher
# rows through the sales library against the same aggregate as one plain SQL
# statement (SQLite; PostgreSQL with scripts/pg-harness run).
add_executable(qel_sales_bench ${CMAKE_CURRENT_LIST_DIR}/sales_bench.cpp)
qel_target_defaults(qel_sales_bench)
target_link_libraries(qel_sales_bench PRIVATE qel_sales qel_dataserver qel_bench_baselines)
