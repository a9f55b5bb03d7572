# The library loader's callers against planted libraries (loadcallers.h): one
# program per build of the foundation, both built one folder below the built
# files, so that the program's folder holds none of the looked-for names.
if(LUM_WINDOWS)
    lum_gtest(loadcallers_mon_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/loadcallers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/loadcallers_mon.cpp
        LIBS lumwinharness lumwinbase lummon_core lummonfixture lumprinterfixture)
    lum_gtest(loadcallers_tray_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/loadcallers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/loadcallers_tray.cpp
        LIBS lumtray_core)
    foreach(t loadcallers_mon_test loadcallers_tray_test)
        set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/callers)
        add_dependencies(${t} lumcore_plant)
    endforeach()
    add_dependencies(loadcallers_mon_test lumres lummon drvaux_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    # Installs a printer through Wine's spooler for the one-shot read.
    lum_spooler_tests(loadcallers_mon_test)
endif()
