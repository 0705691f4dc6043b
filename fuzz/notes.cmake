# Fuzz target of the to-do file reader.
quillet_fuzzer(notes_todo_reader_fuzzer ${CMAKE_CURRENT_LIST_DIR}/notes_todo_reader.cpp)
target_link_libraries(notes_todo_reader_fuzzer PRIVATE quillet_todofile)
