# Paths of the status window end to end under Wine (grace period, entry
# question, chip check, job take-over, print-server reset, help). The
# print-server case runs in a process of its own: the communication library
# keeps a printer's device identifier for the process.
if(LUM_WINDOWS)
    lum_gtest(detailpaths_test WINDOW OWN "StatusPathsTest.PrintServer*"
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailpaths_test.cpp
        LIBS lumwinharness lumdetail luminkorder lumchipcheck lumdetailrules lumdialogview luminkgauge lumviewbase lumwinbase lummon_core
             lummonfixture lumsim lumprogsim)
    target_link_libraries(detailpaths_test PRIVATE winmm)
    add_dependencies(detailpaths_test lumres lummon sim_VUZID progress_standin hostrec_standin drvaux_standin
                     langmod_standin nvset_standin gourl_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(detailpaths_test detailpaths_test_own)
endif()
