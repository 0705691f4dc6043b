# Profile and register saves: full disk, owner-only profiles.
quillet_add_test(tst_profilefiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_profilefiles.cpp LIBS quillet_workspace)
