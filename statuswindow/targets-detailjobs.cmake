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
if(LUM_RUN_WINDOWS_TESTS)
    set_tests_properties(detailjobs_test PROPERTIES RESOURCE_LOCK lum_spooler)
endif()
