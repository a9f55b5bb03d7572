# The poll period from a driver's install script, with a printer of its own.
if(LUM_WINDOWS)
    lum_gtest(lummontimer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lummontimer_test.cpp
        LIBS lummon_core lummonfixture lumsim)
    add_dependencies(lummontimer_test sim_VUZID lumres drvaux_standin lummon)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(lummontimer_test)
endif()
