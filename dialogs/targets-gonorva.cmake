# The web-address export: its name in the built library, and every category
# against a fixture printer with the simulated printer, the URL module
# stand-in and resource libraries of the test's own.
if(LUM_WINDOWS)
    lum_host_test(exports_lummon_gonorva COMMAND ${Python3_EXECUTABLE}
        ${PROJECT_SOURCE_DIR}/tests/check_imports.py ${LUM_OBJDUMP} $<TARGET_FILE:lummon> PrGetGoNorvaUrl)
    foreach(res prefix badheader badlevel)
        add_library(gonorvatest_${res} SHARED ${CMAKE_CURRENT_LIST_DIR}/testres/gonorva_${res}.rc)
        set_target_properties(gonorvatest_${res} PROPERTIES LINKER_LANGUAGE C PREFIX "" OUTPUT_NAME gonorva_${res})
        target_link_options(gonorvatest_${res} PRIVATE -nostdlib -Wl,-e,0)
    endforeach()
    lum_gtest(gonorvaexport_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gonorvaexport_test.cpp
        LIBS lumwinharness lumgonorva luminkorder lummon_core lummonfixture lumsim)
    add_dependencies(gonorvaexport_test lummon lumres sim_VUZID drvaux_standin gourl_standin
        gonorvatest_prefix gonorvatest_badheader gonorvatest_badlevel)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(gonorvaexport_test)
endif()
