# Tests of the communication-library wrapper, the status channel and the
# fault guard, run against the simulated printer (standins/vuzid).
if(LUM_WINDOWS)
    lum_gtest(vuzid_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/vuzid_test.cpp LIBS lummon_core lumsim)
    add_dependencies(vuzid_test sim_VUZID sim_VUZIDLACK)
endif()
if(LUM_WINDOWS)
    lum_gtest(vuzid_driver_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/vuzid_driver_test.cpp
        LIBS lummon_core lumprinterfixture)
    add_dependencies(vuzid_driver_test sim_VUZID)
    if(TEST vuzid_driver_test)   # it installs printers
        lum_spooler_tests(vuzid_driver_test)
    endif()
endif()
