# Saving a document of 200 rows through the document sheet and its rows
# browser against the same writes with plain statements in one transaction,
# and reopening it against the plain reads of head and rows, on SQLite and
# (under scripts/pg-harness run) on PostgreSQL.
add_executable(qel_sheet_bench ${CMAKE_CURRENT_LIST_DIR}/sheet_bench.cpp)
qel_target_defaults(qel_sheet_bench)
target_link_libraries(qel_sheet_bench PRIVATE qel_sheet qel_browser qel_bench_baselines)
