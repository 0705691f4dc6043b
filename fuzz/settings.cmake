# Fuzz targets of the tagged settings file: the reader and the line decipher.
quillet_fuzzer(settings_reader_fuzzer ${CMAKE_CURRENT_LIST_DIR}/settings_reader.cpp)
target_link_libraries(settings_reader_fuzzer PRIVATE quillet_settings)
quillet_fuzzer(settings_decrypt_fuzzer ${CMAKE_CURRENT_LIST_DIR}/settings_decrypt.cpp)
target_link_libraries(settings_decrypt_fuzzer PRIVATE quillet_settings)
