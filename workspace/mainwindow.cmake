# Project folders, connection profiles and the connection settings they turn into.
target_sources(quillet_workspace PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/profiles.h ${CMAKE_CURRENT_LIST_DIR}/profiles.cpp)
target_link_libraries(quillet_workspace PUBLIC quillet_settings)
