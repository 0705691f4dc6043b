# Maintenance: quillet-cli backup/restore against gbak -se (run by hand, never in CI).
add_custom_target(bench_maintenance
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/maintenance_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS quillet-cli
  USES_TERMINAL)
