# Tests of the window exports and the tray launch: the texts natively, the
# exports under Wine against a fixture printer and the real tray program.
lum_gtest(launchtext_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/launchtext_test.cpp LIBS lummon_native)
