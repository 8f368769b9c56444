# The record cache against plain Qt SQL on a 100,000-row table: open and read,
# the first block, Find, and UpdateBatch of 1,000 changed rows.
add_executable(qel_objcache_bench ${CMAKE_CURRENT_LIST_DIR}/objcache_bench.cpp)
qel_target_defaults(qel_objcache_bench)
target_link_libraries(qel_objcache_bench PRIVATE qel_dataserver qel_bench_baselines)
