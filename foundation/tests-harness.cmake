lum_gtest(harness_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_test.cpp)
