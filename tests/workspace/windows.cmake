# Window tests of the script editor, the database creation window, the IP
# picker and the direct profile editor.
quillet_add_test(tst_sqleditor SOURCES tst_sqleditor.cpp LIBS quillet_workspace GUI)
quillet_add_test(tst_bdcreate SOURCES tst_bdcreate.cpp LIBS quillet_workspace GUI)
target_include_directories(tst_bdcreate PRIVATE ${CMAKE_SOURCE_DIR}/tests/database)
quillet_add_test(tst_profilewindows SOURCES tst_profilewindows.cpp LIBS quillet_workspace GUI)

# quillet-screens OUTDIR: the windows rendered offscreen to PNG files (README
# pictures). It needs the main window's library, which the app folder adds.
if(TARGET quillet_app)
  add_executable(quillet-screens ${PROJECT_SOURCE_DIR}/tools/screenshots/main.cpp
    ${PROJECT_SOURCE_DIR}/tools/screenshots/workbenchtools.cpp)
  target_link_libraries(quillet-screens PRIVATE quillet_app quillet_workspace quillet_workbench)
  add_dependencies(quillet-screens quillet_images)
  # The same version table as the program, so the windows show its version.
  quillet_embed_version(quillet-screens
    DESCRIPTION "Quillet, assistente para bancos de dados Firebird e InterBase")
  add_custom_command(TARGET quillet-screens POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/foundation/install.ini $<TARGET_FILE_DIR:quillet-screens>/install.ini)
endif()
