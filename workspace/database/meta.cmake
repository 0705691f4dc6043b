# The metadata reader: the database as a tree of typed nodes with their DDL.
target_sources(quillet_database PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/meta.h
  ${CMAKE_CURRENT_LIST_DIR}/meta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metaload.cpp
)
