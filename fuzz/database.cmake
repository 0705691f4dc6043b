# Fuzz target of the script statement splitter.
quillet_fuzzer(database_splitter_fuzzer ${CMAKE_CURRENT_LIST_DIR}/database_splitter.cpp)
target_link_libraries(database_splitter_fuzzer PRIVATE quillet_database)
