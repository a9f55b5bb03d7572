lum_gtest(cmdtoken_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdtoken_test.cpp LIBS lumfound_native)
lum_fuzzer(cmdtoken_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdtoken_fuzz.cpp LIBS lumfound_native)
