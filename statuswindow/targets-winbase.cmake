# Tests of the window foundation: real dialogs under Xvfb, driven by the
# window test harness, captured and probed.
if(LUM_WINDOWS)
    # The environment-note test loads a library named like the communication
    # library before the dialog asks for it: it runs in a process of its own.
    lum_gtest(winbase_test WINDOW OWN VersionDialog.EnvironmentNoteOnlyForALibraryWithoutItsEntry
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogbase_test.cpp ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/versiondlg_test.cpp ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/uiseams_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/winbase_test.rc
        LIBS lumwinharness lumwinbase lummon_core lumprinterfixture)
    target_link_libraries(winbase_test PRIVATE winmm)
    add_dependencies(winbase_test lumres lummon sim_VUZID drvaux_standin langmod_standin nvset_standin gourl_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    # Installs a printer through Wine's spooler for the version dialog.
    lum_spooler_tests(winbase_test winbase_test_own)
endif()
