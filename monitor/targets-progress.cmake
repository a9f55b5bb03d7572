# The follower's client stubs and the RPC run time belong to lummon_core;
# tests of the follower over both roads of the interface.
if(LUM_WINDOWS)
    target_include_directories(lummon_core PRIVATE ${LUM_PROGRESS_STUB_DIR})
    target_link_libraries(lummon_core PUBLIC rpcrt4)
    lum_gtest(progressmeter_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/progressmeter_test.cpp ${CMAKE_CURRENT_LIST_DIR}/progressflow_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/progresstest_util.cpp
        LIBS lummon_core lumprogsim)
    add_dependencies(progressmeter_test progress_standin lumprogsvc)
    # Installs printers through the spooler.
    lum_gtest(progressdriver_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/progressdriver_test.cpp ${CMAKE_CURRENT_LIST_DIR}/progresstest_util.cpp
        LIBS lummon_core lumprinterfixture)
    add_dependencies(progressdriver_test progress_standin)
    if(TEST progressdriver_test)
        lum_spooler_tests(progressdriver_test)
    endif()
endif()
