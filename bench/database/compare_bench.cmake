# The comparison of two 1,000-table databases against reading them (run by hand).
add_executable(bench_compare ${CMAKE_CURRENT_LIST_DIR}/bench_compare.cpp)
target_link_libraries(bench_compare PRIVATE quillet_database)
add_custom_target(bench_compare_run
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/compare_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS bench_compare quillet-cli
  USES_TERMINAL)
