# Exports: quillet-cli query --format json and insert against CSV on a
# 1,000,000-row result, time and peak memory (run by hand, never in CI).
add_custom_target(bench_export
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/export_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS quillet-cli
  USES_TERMINAL)
