# Metadata reader: quillet-cli ddl against isql-fb -x (run by hand, never in CI).
add_custom_target(bench_meta
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/meta_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS quillet-cli
  USES_TERMINAL)
