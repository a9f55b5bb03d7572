# The ink meter and the track bar under Wine: their commands as tables, the
# click and scroll notifications, the arrow-key hook, and pixel probes of
# captures of each drawing family.
if(LUM_WINDOWS)
    lum_gtest(inkmeter_test WINDOW ALONE "TrackBarFocus.*"
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkmeter_test.cpp ${CMAKE_CURRENT_LIST_DIR}/trackbar_test.cpp
        LIBS lumwinharness luminkmeter lummon_core)
    add_dependencies(inkmeter_test lumres)
endif()
