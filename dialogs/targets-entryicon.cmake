# The tray-icon entry question through the export, with the real dialog,
# against a fixture printer whose tray program is the start recorder.
if(LUM_WINDOWS)
    lum_gtest(entryicon_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/entryicon_test.cpp
        LIBS lumwinharness lummon_core lumentryicon lumwinbase lummon_core lumprinterfixture)
    add_dependencies(entryicon_test lumres hostrec_standin drvaux_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(entryicon_test)
endif()
