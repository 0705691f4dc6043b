# Script splitter, script runner, connection loss.
quillet_add_test(tst_scriptsplitter SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_splitter_test.cpp
  LIBS quillet_database)
quillet_add_test(tst_scriptrunner SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_runner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
# Stops and restarts the shared test server: nothing else may run meanwhile.
quillet_add_test(tst_connectionloss SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_loss_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
set_tests_properties(tst_connectionloss PROPERTIES RUN_SERIAL TRUE)
# Prepared shapes against statements sent as text: the same rows and errors.
quillet_add_test(tst_scriptshapes SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_shapes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
target_compile_definitions(tst_scriptshapes PRIVATE QUILLET_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
