# The metadata reader: the database as a tree of typed nodes with their DDL.
# The catalogue is read into plain records, DDL is built from the records and
# the tree is assembled from both.
target_sources(quillet_database PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/meta.h
  ${CMAKE_CURRENT_LIST_DIR}/meta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metacatalog.h
  ${CMAKE_CURRENT_LIST_DIR}/metacatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metaddl.h
  ${CMAKE_CURRENT_LIST_DIR}/metaddl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metaload.cpp
)
# Two catalogues compared, and the script that makes one like the other.
target_sources(quillet_database PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/schemacompare.h
  ${CMAKE_CURRENT_LIST_DIR}/schemacompare.cpp
)
