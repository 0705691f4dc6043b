# The server monitor's refresh with 50 attachments, as a ratio to its 2 s
# refresh interval (run by hand, never in CI).
add_executable(bench_monitor ${CMAKE_CURRENT_LIST_DIR}/bench_monitor.cpp)
target_link_libraries(bench_monitor PRIVATE quillet_database Qt6::Core)
add_custom_target(bench_monitor_run
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/monitor_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS bench_monitor
  USES_TERMINAL)
