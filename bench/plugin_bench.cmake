# Plug-ins: a search of a 100,000-row price file through the kept
# qel-csv-articles process against one plain loop reading and matching the
# file; an import of 10,000 rows through qel-table-files against the
# table-data import of the same file (SQLite).
add_executable(qel_plugin_bench ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp)
qel_target_defaults(qel_plugin_bench)
target_link_libraries(qel_plugin_bench PRIVATE qel_shared qel_bench_baselines)
add_dependencies(qel_plugin_bench qel-csv-articles qel-table-files)
target_compile_definitions(qel_plugin_bench PRIVATE QEL_SHIPPED_PLUGINS="${PROJECT_BINARY_DIR}/src/lib/qel/plugins")
