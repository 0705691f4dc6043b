# Security service, query connection and result model, data module, and the
# query/users commands of quillet-cli.
quillet_add_test(tst_security SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtest.h LIBS quillet_database)
