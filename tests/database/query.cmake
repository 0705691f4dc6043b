# Security service, query connection and result model, data module, and the
# query/users commands of quillet-cli.
quillet_add_test(tst_security SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
quillet_add_test(tst_query SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
# The packed rows of the result model (no database).
quillet_add_test(tst_rowstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rowstore.cpp LIBS quillet_database)
quillet_add_test(tst_querycli SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_querycli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
target_compile_definitions(tst_querycli PRIVATE QUILLET_CLI_PATH="$<TARGET_FILE:quillet-cli>")
add_dependencies(tst_querycli quillet-cli)
# The column decoder against isql-fb's output of the same row (embedded).
quillet_add_test(tst_columndecoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/columndecoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
# These change the server's user accounts: one at a time.
set_tests_properties(tst_security tst_querycli PROPERTIES RESOURCE_LOCK server_users)
# Plans before running and run statistics, with quillet-cli query --plan/--stats and run --stats.
quillet_add_test(tst_queryplan SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_queryplan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
target_compile_definitions(tst_queryplan PRIVATE QUILLET_CLI_PATH="$<TARGET_FILE:quillet-cli>")
add_dependencies(tst_queryplan quillet-cli)
# Backup, restore, validation, statistics and sweep through the service
# manager (library and quillet-cli), on the server and the embedded engine.
quillet_add_test(tst_maintenance SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_maintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
target_compile_definitions(tst_maintenance PRIVATE QUILLET_CLI_PATH="$<TARGET_FILE:quillet-cli>")
add_dependencies(tst_maintenance quillet-cli)
# One process at a time on the embedded engine's service manager (see tests/maintenance).
set_tests_properties(tst_maintenance PROPERTIES RESOURCE_LOCK embedded_services)
# JSON and INSERT exports of a table of every type, read back (quillet-cli
# query --format, run).
quillet_add_test(tst_queryexport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_queryexport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h ${CMAKE_CURRENT_LIST_DIR}/clirun.h LIBS quillet_database)
target_compile_definitions(tst_queryexport PRIVATE QUILLET_CLI_PATH="$<TARGET_FILE:quillet-cli>")
add_dependencies(tst_queryexport quillet-cli)
