# Script splitter, script runner, connection loss.
quillet_add_test(tst_scriptsplitter SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_splitter_test.cpp
  LIBS quillet_database)
quillet_add_test(tst_scriptrunner SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_runner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
