# The guide's page reader as a table (every build, natively under the
# sanitizers), and the guide and the print-wait dialogs under Xvfb against the
# stand-in resource library and the simulated job progress.
lum_gtest(guidepages_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/guidepages_test.cpp LIBS lumguidepages)

if(LUM_WINDOWS)
    lum_gtest(waitdialogs_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/troubleguide_test.cpp ${CMAKE_CURRENT_LIST_DIR}/doublesides_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/waitdialogs_test.rc ${PROJECT_SOURCE_DIR}/monitor/progresstest_util.cpp
        LIBS lumwinharness lumdetail lumwinbase lummon_core lumsim lumprogsim)
    add_dependencies(waitdialogs_test lumres sim_VUZID progress_standin)
endif()
