# The chip checks against the simulated printer, windowless and windowed.
if(LUM_WINDOWS)
    lum_gtest(chipcheck_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/chipcheck_test.cpp ${CMAKE_CURRENT_LIST_DIR}/chipwarning_test.cpp
        LIBS lumchipcheck lumwinharness lumwinbase lummon_core lumsim)
    add_dependencies(chipcheck_test lumres sim_VUZID)
endif()
