# A list report of 1,000 pages to PDF through the report engine, against the
# same rows read by one plain query and drawn with QPdfWriter, on SQLite and
# (under scripts/pg-harness run) on PostgreSQL.
add_executable(qel_report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
qel_target_defaults(qel_report_bench)
target_link_libraries(qel_report_bench PRIVATE qel_report qel_bench_baselines)
