# Window tests of the script editor, the database creation window, the IP
# picker and the direct profile editor.
quillet_add_test(tst_sqleditor SOURCES tst_sqleditor.cpp LIBS quillet_workspace GUI)
quillet_add_test(tst_bdcreate SOURCES tst_bdcreate.cpp LIBS quillet_workspace GUI)
target_include_directories(tst_bdcreate PRIVATE ${CMAKE_SOURCE_DIR}/tests/database)
quillet_add_test(tst_profilewindows SOURCES tst_profilewindows.cpp LIBS quillet_workspace GUI)
