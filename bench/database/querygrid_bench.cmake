# The query page's grid: first rows shown and memory while scrolling, against
# isql-fb (run by query_bench.sh).
if(TARGET quillet_workbench)
  add_executable(bench_querygrid ${CMAKE_CURRENT_LIST_DIR}/bench_querygrid.cpp)
  target_link_libraries(bench_querygrid PRIVATE quillet_workbench Qt6::Widgets)
  add_dependencies(bench_query bench_querygrid)
endif()
