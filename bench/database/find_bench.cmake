# Dependencies and source search against the metadata read (run by hand).
add_executable(bench_find ${CMAKE_CURRENT_LIST_DIR}/bench_find.cpp)
target_link_libraries(bench_find PRIVATE quillet_database)
add_custom_target(bench_find_run
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/find_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS bench_find quillet-cli
  USES_TERMINAL)
