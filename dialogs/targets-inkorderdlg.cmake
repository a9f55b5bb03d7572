# The ink-order rules as tables (every build).
lum_gtest(inkordertext_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkordertext_test.cpp LIBS luminkordertext)
