# The monitoring preferences under Wine against a fixture printer whose tray
# program is the start recorder.
if(LUM_WINDOWS)
    lum_gtest(prefs_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/prefs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prefshelp_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/prefsshop_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/prefs_testutil.cpp
        LIBS lumprefs lumsharedagent lumentryicon lumwinharness lumwinbase lummon_core lumprefs lumsharedagent
             lumentryicon lumwinbase lummon_core lumprinterfixture)
    # The fixture copies the monitor library, the resource library, the
    # recorder and the agent-control stand-in.
    add_dependencies(prefs_test lummon lumres hostrec_standin drvaux_standin sagentctl_standin)
endif()
if(LUM_WINDOWS)
    # The window exports' shipped calls open the real dialogs: a test that
    # reaches those exports links the preferences as well.
    target_link_libraries(entryicon_test PRIVATE lumprefs lumsharedagent lummon_core)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(prefs_test)
endif()
