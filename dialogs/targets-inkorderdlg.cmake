# The ink-order rules as tables (every build).
lum_gtest(inkordertext_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkordertext_test.cpp LIBS luminkordertext)
# The ink-order exports and the dialog under Wine against a fixture printer
# (the simulated printer's status, the host-program recorder).
if(LUM_WINDOWS)
    # A bitmap library whose state icons differ from the resource library's.
    add_library(inkorderdlgtest_bmp SHARED ${CMAKE_CURRENT_LIST_DIR}/testres/inkorder_bmp.rc)
    set_target_properties(inkorderdlgtest_bmp PROPERTIES LINKER_LANGUAGE C PREFIX "" OUTPUT_NAME inkorder_bmp)
    target_link_options(inkorderdlgtest_bmp PRIVATE -nostdlib -Wl,-e,0)
    lum_gtest(inkorderdlg_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkorderdlg_test.cpp
        LIBS luminkorderdlg luminkorder luminkmeter luminkgauge lumwinharness lumwinbase lummon_core
             lummonfixture lumsim)
    add_dependencies(inkorderdlg_test lumres sim_VUZID hostrec_standin drvaux_standin inkorderdlgtest_bmp)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(inkorderdlg_test)
endif()
# The exported names in the built library, and the exports called through it.
if(LUM_WINDOWS)
    lum_host_test(exports_lummon_inkorder COMMAND ${Python3_EXECUTABLE}
        ${PROJECT_SOURCE_DIR}/tests/check_imports.py ${LUM_OBJDUMP} $<TARGET_FILE:lummon>
        PrTavrimPopUp PrTavrSameDrvs)
    add_dependencies(inkorderdlg_test lummon)
endif()
