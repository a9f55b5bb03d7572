# Tests of the driver configuration piece. The grammar and the job block are
# pure logic and also run natively; the rest runs under Wine against both
# foundation variants.
if(LUM_NATIVE)
    lum_gtest(config_logic_test SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/datscript_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/jobinfo_test.cpp
        LIBS lumfound_native)
    lum_fuzzer(jobinfo_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobinfo_fuzz.cpp LIBS lumfound_native)
    lum_fuzzer(datscript_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/datscript_fuzz.cpp LIBS lumfound_native)
endif()

if(LUM_WINDOWS)
    # A window-less program for the process-start tests (a console program
    # would make Wine bring up a desktop that lingers after the test).
    add_executable(lumcfg_child WIN32 ${CMAKE_CURRENT_LIST_DIR}/config_child.cpp)
    target_link_options(lumcfg_child PRIVATE -municode)
    target_link_libraries(lumcfg_child PRIVATE shell32)
    foreach(variant mon tray)
        lum_gtest(config_test_${variant} SOURCES
            ${CMAKE_CURRENT_LIST_DIR}/datscript_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/jobinfo_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/config_testutil.cpp
            ${CMAKE_CURRENT_LIST_DIR}/registrykey_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/lumhelpers_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/profile_lang_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/driverconfig_test.cpp
            LIBS lumfound_${variant} lumprinterfixture)
        add_dependencies(config_test_${variant} drvaux_standin drvaux_standin_lack langmod_standin
            langmod_standin_lack lumcfg_child nvset_standin nvset_standin_lack gourl_standin gourl_standin_lack lumres)
        # Both variants install printers.
        lum_spooler_tests(config_test_${variant})
    endforeach()
endif()
