# The status window's rules as tables (every build).
lum_gtest(detailrules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailrules_test.cpp LIBS lumdetailrules)

# The status window end to end under Wine: PrStartView against the simulated
# printer through the real spooler.
if(LUM_WINDOWS)
    lum_gtest(detail_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail_test.cpp
        LIBS lumwinharness lumdetail luminkorder lumchipcheck lumdetailrules lumdialogview luminkgauge lumviewbase lumwinbase lummon_core
             lummonfixture lumsim)
    target_link_libraries(detail_test PRIVATE winmm)
    add_dependencies(detail_test lumres lummon sim_VUZID drvaux_standin langmod_standin nvset_standin gourl_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(detail_test)
endif()

# The status window's exports are in the built monitor library.
if(LUM_WINDOWS)
    lum_host_test(exports_lummon_view COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/check_imports.py
        ${LUM_OBJDUMP} $<TARGET_FILE:lummon> PrStartView IsMyTargetPrinter)
endif()

# The ink popups and support buttons end to end: the ink-order and
# ink-monitor programs are recorders.
if(LUM_WINDOWS)
    lum_gtest(detailsupport_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailsupport_test.cpp
        LIBS lumwinharness lumdetail luminkorder lumchipcheck lumdetailrules lumdialogview luminkgauge lumviewbase
             lumwinbase lummon_core lummonfixture lumsim)
    target_link_libraries(detailsupport_test PRIVATE winmm)
    add_dependencies(detailsupport_test lumres lummon sim_VUZID inkorder_standin inkmonitor_standin lummaint_full lummaint_none
        drvaux_standin langmod_standin
        nvset_standin gourl_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(detailsupport_test)
endif()
