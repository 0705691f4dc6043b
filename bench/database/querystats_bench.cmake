# The cost of a run's statistics on the query page's query (run by hand).
add_executable(bench_querystats ${CMAKE_CURRENT_LIST_DIR}/bench_querystats.cpp)
target_link_libraries(bench_querystats PRIVATE quillet_database)
add_custom_target(bench_querystats_run
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/querystats_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS bench_querystats quillet-cli
  USES_TERMINAL)
