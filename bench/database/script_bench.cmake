# Script runner: quillet-cli run against isql-fb -i (run by hand, never in CI).
add_custom_target(bench_script
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/script_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS quillet-cli
  USES_TERMINAL)
