# Query output: quillet-cli query against isql-fb on a 1,000,000-row result
# (run by hand, never in CI).
add_custom_target(bench_query
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/query_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS quillet-cli
  USES_TERMINAL)
