# Status threads, watchdog and command channels against the simulated printer.
if(LUM_WINDOWS)
    lum_gtest(statusthreads_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusthreads_test.cpp LIBS lummon_core lumsim)
    add_dependencies(statusthreads_test sim_VUZID)
    lum_gtest(cmdchannel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdchannel_test.cpp LIBS lummon_core lumsim)
    add_dependencies(cmdchannel_test sim_VUZID)
endif()
