# The genuine-cartridge exports through the built library.
if(LUM_WINDOWS)
    lum_gtest(genuinecheck_test WINDOW OWN GenuineTest.OtherModelGivesMinusOne
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/genuinecheck_test.cpp
        LIBS lumwinharness lummonfixture lumsim lumfound_mon)
    add_dependencies(genuinecheck_test sim_VUZID lumres drvaux_standin lummon)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(genuinecheck_test genuinecheck_test_own)
endif()
