# The job-control rules as tables (every build).
lum_gtest(jobrules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobrules_test.cpp LIBS lumjobrules)

# Job control end to end under Wine: PrStartView against the simulated
# printer and the simulated progress interface.
if(LUM_WINDOWS)
    lum_gtest(detailjobs_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailjobs_test.cpp
        LIBS lumwinharness lumdetail luminkorder lumchipcheck lumdetailrules lumdialogview luminkgauge lumviewbase lumwinbase lummon_core
             lummonfixture lumsim lumprogsim)
    target_link_libraries(detailjobs_test PRIVATE winmm)
    add_dependencies(detailjobs_test lumres lummon sim_VUZID progress_standin drvaux_standin langmod_standin nvset_standin
                     gourl_standin)
endif()
# The print-server reset cases run in a process of their own: the
# communication library keeps a printer's device identifier for the process,
# so after the local-printer cases their printer would be taken for local.
if(LUM_RUN_WINDOWS_TESTS)
    set_property(TEST detailjobs_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-Replies/ResetRepeatTest.*")
    add_test(NAME detailjobs_reset_test COMMAND ${LUM_TEST_LAUNCH} $<TARGET_FILE:detailjobs_test>
             WORKING_DIRECTORY $<TARGET_FILE_DIR:detailjobs_test>)
    lum_test_environment(detailjobs_reset_test)
    set_property(TEST detailjobs_reset_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=Replies/ResetRepeatTest.*")
    set_property(TEST detailjobs_reset_test APPEND PROPERTY LABELS window ${LUM_TARGET})
    lum_spooler_tests(detailjobs_test detailjobs_reset_test)
endif()
