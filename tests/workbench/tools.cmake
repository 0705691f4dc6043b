# Generator builder and register, grants and roles builder, query runner.
quillet_add_test(tst_generatorscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_generatorscript.cpp
  LIBS quillet_workbench)
quillet_add_test(tst_grantscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_grantscript.cpp
  LIBS quillet_workbench)
target_include_directories(tst_grantscript PRIVATE ${PROJECT_SOURCE_DIR}/tests/database)
quillet_add_test(tst_queryrun SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_queryrun.cpp LIBS quillet_workbench)
target_include_directories(tst_queryrun PRIVATE ${PROJECT_SOURCE_DIR}/tests/database)
quillet_add_test(tst_grantcodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_grantcodes.cpp LIBS quillet_workbench)
# The three pages driven by their controls (embedded database).
quillet_add_test(tst_toolpages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_toolpages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wbtest.h ${CMAKE_CURRENT_LIST_DIR}/wbwindow.h LIBS quillet_workbench GUI)
target_include_directories(tst_toolpages PRIVATE ${PROJECT_SOURCE_DIR}/tests/database)
target_compile_definitions(tst_toolpages PRIVATE WORKBENCH_FIXTURE="${wb_fixture}")
# Its grants page lists the users through the embedded engine's service manager.
set_tests_properties(tst_toolpages PROPERTIES RESOURCE_LOCK embedded_services)
