# Tests of the window exports and the tray launch: the texts natively, the
# exports under Wine against a fixture printer and the real tray program.
lum_gtest(launchtext_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/launchtext_test.cpp LIBS lummon_native)
if(LUM_WINDOWS)
    # The exported names (beside the list of the library's own check).
    lum_host_test(exports_lummon_windows COMMAND ${Python3_EXECUTABLE}
        ${PROJECT_SOURCE_DIR}/tests/check_imports.py ${LUM_OBJDUMP} $<TARGET_FILE:lummon>
        PrStartPreference PrEntryIconDlg PrDocumentProperties PrDisplaySpoolJob PrIconInstall)
    lum_gtest(windowexports_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/windowexports_test.cpp
        LIBS lummon_core lumentryicon lumwinbase lummon_core lumprinterfixture ntdll)
    # The fixture copies the monitor library and the real tray program; the
    # tray program's own start-up pauses (its texts library) bound the waits
    # for it.
    add_dependencies(windowexports_test lummon lumtray lumres drvaux_standin)
    target_link_libraries(windowexports_test PRIVATE lumtray_text)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(windowexports_test)
endif()
if(LUM_WINDOWS)
    # The shipped preferences call is the dialog itself.
    target_link_libraries(windowexports_test PRIVATE lumprefs lumsharedagent lumentryicon lumwinbase lummon_core)
endif()
