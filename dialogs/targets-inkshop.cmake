# The ink-purchase popups: their rules as tables in every build; under Wine
# the export end to end with the real windows against a fixture printer on
# "FILE:", whose sample print goes through the spooler.
lum_gtest(inkshoprules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkshoprules_test.cpp LIBS luminkshoprules lummon_native)
if(LUM_WINDOWS)
    lum_host_test(exports_lummon_inkshop COMMAND ${Python3_EXECUTABLE}
        ${PROJECT_SOURCE_DIR}/tests/check_imports.py ${LUM_OBJDUMP} $<TARGET_FILE:lummon> PrPackagePopUp)
    # A bitmap library whose pictures claim more than their resources hold.
    add_library(inkshoptest_badbmp SHARED ${CMAKE_CURRENT_LIST_DIR}/testres/inkshop_badbmp.rc)
    set_target_properties(inkshoptest_badbmp PROPERTIES LINKER_LANGUAGE C PREFIX "" OUTPUT_NAME inkshop_badbmp)
    target_link_options(inkshoptest_badbmp PRIVATE -nostdlib -Wl,-e,0)
    lum_gtest(packagepopup_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/packagepopup_test.cpp
        LIBS lumwinharness lummon_core luminkshop lumwinbase lummon_core lumprinterfixture)
    add_dependencies(packagepopup_test lumres drvaux_standin inkshoptest_badbmp)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(packagepopup_test)
endif()
