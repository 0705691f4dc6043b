# The metadata reader: round trips of fixture schemas, tree text, lookups.
quillet_add_test(tst_meta SOURCES ${CMAKE_CURRENT_LIST_DIR}/meta_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
target_compile_definitions(tst_meta PRIVATE META_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/meta_fixtures")
# DDL text from catalogue records made by the test: no server.
quillet_add_test(tst_metaddl SOURCES ${CMAKE_CURRENT_LIST_DIR}/metaddl_test.cpp LIBS quillet_database)
# Two databases compared and the change script, on records made by hand and
# on the private server (with quillet-cli compare, run and ddl).
quillet_add_test(tst_schemacompare SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_schemacompare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h ${CMAKE_CURRENT_LIST_DIR}/clirun.h LIBS quillet_database)
target_compile_definitions(tst_schemacompare PRIVATE COMPARE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/compare_fixtures"
  QUILLET_CLI_PATH="$<TARGET_FILE:quillet-cli>")
add_dependencies(tst_schemacompare quillet-cli)
