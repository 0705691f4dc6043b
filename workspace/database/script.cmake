# Script runner and its statement splitter.
target_sources(quillet_database PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scriptsplitter.h ${CMAKE_CURRENT_LIST_DIR}/scriptsplitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scriptrunner.h ${CMAKE_CURRENT_LIST_DIR}/scriptrunner.cpp)
