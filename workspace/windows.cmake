# The script editor with its lexers, the database creation window, the server
# IP picker and the direct profile editor.
target_sources(quillet_workspace PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/editor/sqleditor.h ${CMAKE_CURRENT_LIST_DIR}/editor/sqleditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor/sqllexer.h ${CMAKE_CURRENT_LIST_DIR}/editor/sqllexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor/taggedlexer.h ${CMAKE_CURRENT_LIST_DIR}/editor/taggedlexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbcreate/bdcreate.h ${CMAKE_CURRENT_LIST_DIR}/dbcreate/bdcreate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ippicker/myips.h ${CMAKE_CURRENT_LIST_DIR}/ippicker/myips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configscript/configscript.h ${CMAKE_CURRENT_LIST_DIR}/configscript/configscript.cpp
)
target_include_directories(quillet_workspace PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/editor
  ${CMAKE_CURRENT_LIST_DIR}/ippicker
  ${CMAKE_CURRENT_LIST_DIR}/configscript
  ${CMAKE_CURRENT_LIST_DIR}/dbcreate
)
target_link_libraries(quillet_workspace PUBLIC quillet_settings Quillet::QScintilla Qt6::Network)
