# The monitor library lummon64.dll / lummon32.dll. Its exports are listed in
# lummon.def under their plain names; the whole monitoring core is linked in,
# so that pieces that register themselves at start-up are part of it.
if(LUM_WINDOWS)
    add_library(lummon SHARED ${CMAKE_CURRENT_LIST_DIR}/lummonmain.cpp ${CMAKE_CURRENT_LIST_DIR}/lummon.def)
    set_target_properties(lummon PROPERTIES PREFIX "" OUTPUT_NAME lummon${LUM_BITS})
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lummon_core>" lumfound_mon)
    set(LUM_LUMMON_EXPORTS
        PrMonitoringStart PrGetChannel PrCheckModelID PrGetTimerValue PrGetStatus PrMonitoringEnd
        PrSetRegDefaultValue PrReleaseRegistry
        PrGetPrinterStatus PrGetPrinterStatus2 PrReleasePrinterStatus
        PrCheckGenuineCartridgeA PrCheckGenuineCartridgeW)
    lum_check_binary(lummon ${LUM_LUMMON_EXPORTS})
endif()

# Tests: the rules without a printer, monitoring runs against the simulated
# printer in-process, and the built library loaded by path as a driver does.
if(LUM_WINDOWS)
    add_library(lummonfixture STATIC ${CMAKE_CURRENT_LIST_DIR}/monfixture.cpp)
    target_link_libraries(lummonfixture PUBLIC lumprinterfixture winspool)
    # A communication library that claims to have written more than it was given room for.
    add_library(vuzid_liar SHARED ${CMAKE_CURRENT_LIST_DIR}/testlib/vuzidliar.cpp)
    set_target_properties(vuzid_liar PROPERTIES OUTPUT_NAME VUZIDLIAR PREFIX "" SUFFIX ".DLL")
    target_link_libraries(vuzid_liar PRIVATE lumsim)
    if(LUM_BITS EQUAL 32)
        target_link_options(vuzid_liar PRIVATE -Wl,--kill-at)
    endif()
    set(_lum_mon_runtime sim_VUZID vuzid_liar lumres drvaux_standin lummon)
    lum_gtest(lummon_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lummon_test.cpp
        ${PROJECT_SOURCE_DIR}/foundation/config_testutil.cpp LIBS lummon_core lumprinterfixture)
    add_dependencies(lummon_test lumres)
    lum_gtest(lummonrun_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lummonrun_test.cpp
        LIBS lummon_core lummonfixture lumsim)
    add_dependencies(lummonrun_test ${_lum_mon_runtime})
    lum_gtest(lummondll_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lummondll_test.cpp
        LIBS lumfound_mon lummonfixture lumsim lumccall)
    add_dependencies(lummondll_test ${_lum_mon_runtime})
endif()
# Both install a printer and driver through Wine's spooler.
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(lummon_test lummonrun_test lummondll_test)
endif()
