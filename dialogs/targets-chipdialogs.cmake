# The cartridge information dialog and the print-time chip check against the
# simulated printer (and, for the print-time check, the simulated job
# progress).
if(LUM_WINDOWS)
    lum_gtest(chipdialogs_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkinfo_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vrexwait_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/chipattr_test.cpp ${CMAKE_CURRENT_LIST_DIR}/chipattr_test.rc
                ${PROJECT_SOURCE_DIR}/monitor/progresstest_util.cpp
        LIBS lumchipcheck lumwinharness lumwinbase lummon_core lumsim lumprogsim)
    add_dependencies(chipdialogs_test lumres sim_VUZID progress_standin)
endif()
