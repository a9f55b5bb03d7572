# The status window's rules as tables (every build).
lum_gtest(detailrules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailrules_test.cpp LIBS lumdetailrules)
