# The ink-order and ink-monitor rules as tables (every build).
lum_gtest(inkorderrules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkorderrules_test.cpp
    LIBS luminkorderrules lummon_native)
