# Security service, query connection with its query, result model and row
# store, the writers of whole results (CSV, JSON, INSERT statements), and the
# data module.
target_sources(quillet_database PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/serviceclient.h ${CMAKE_CURRENT_LIST_DIR}/serviceclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maintenance.h ${CMAKE_CURRENT_LIST_DIR}/maintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maintenancereport.h ${CMAKE_CURRENT_LIST_DIR}/maintenancereport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/security.h ${CMAKE_CURRENT_LIST_DIR}/security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query.h ${CMAKE_CURRENT_LIST_DIR}/query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queryplan.h ${CMAKE_CURRENT_LIST_DIR}/queryplan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querymodel.h ${CMAKE_CURRENT_LIST_DIR}/querymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rowstore.h ${CMAKE_CURRENT_LIST_DIR}/rowstore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resultedit.h ${CMAKE_CURRENT_LIST_DIR}/resultedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querycsv.h ${CMAKE_CURRENT_LIST_DIR}/querycsv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resultoutput.h ${CMAKE_CURRENT_LIST_DIR}/resultoutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queryexport.h ${CMAKE_CURRENT_LIST_DIR}/queryexport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datamodule.h ${CMAKE_CURRENT_LIST_DIR}/datamodule.cpp
)
