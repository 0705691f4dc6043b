# Generator builder and register, grants and roles builder, query runner:
# the logic as plain classes and functions, and one file per page.
target_sources(quillet_workbench PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/generatorscript.h ${CMAKE_CURRENT_LIST_DIR}/generatorscript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generatorrecord.h ${CMAKE_CURRENT_LIST_DIR}/generatorrecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grantscript.h ${CMAKE_CURRENT_LIST_DIR}/grantscript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grantcodes.h ${CMAKE_CURRENT_LIST_DIR}/grantcodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queryrun.h ${CMAKE_CURRENT_LIST_DIR}/queryrun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resultgrid.h ${CMAKE_CURRENT_LIST_DIR}/resultgrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagewidgets.h ${CMAKE_CURRENT_LIST_DIR}/pagewidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generatorspage.h ${CMAKE_CURRENT_LIST_DIR}/grantspage.h ${CMAKE_CURRENT_LIST_DIR}/queriespage.h
)
