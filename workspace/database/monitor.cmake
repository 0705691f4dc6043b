# The monitoring tables: attachments, transactions, statements, cancel and disconnect.
target_sources(quillet_database PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/monitor.h ${CMAKE_CURRENT_LIST_DIR}/monitor.cpp
)
