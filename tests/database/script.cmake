# Script splitter, script runner, connection loss.
quillet_add_test(tst_scriptsplitter SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_splitter_test.cpp
  LIBS quillet_database)
