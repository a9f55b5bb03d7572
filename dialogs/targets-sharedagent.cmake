# The printer-sharing agent switch against a fixture printer, the
# agent-control stand-in and the start recorder (set-up program and
# print-service helper).
if(LUM_WINDOWS)
    lum_gtest(sharedagent_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/sharedagent_test.cpp
        LIBS lumwinharness lumsharedagent lummon_core lumprinterfixture)
    add_dependencies(sharedagent_test lumres hostrec_standin drvaux_standin sagentctl_standin
        sagentctl_standin_lack)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(sharedagent_test)
endif()
