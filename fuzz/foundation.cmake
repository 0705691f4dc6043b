# Foundation fuzzers: deciphering, the version table reader and the text
# routines, the script file decoding must survive any input.
foreach(f cipher versioninfo text script)
  quillet_fuzzer(fuzz_foundation_${f} ${CMAKE_CURRENT_SOURCE_DIR}/foundation_${f}.cpp)
  target_link_libraries(fuzz_foundation_${f} PRIVATE quillet_foundation)
endforeach()
