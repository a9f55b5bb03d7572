# Tests of the string, the current resource library and the trace logs, built
# once against each foundation variant. testres is a resource-only library
# with the string resources they load; lumplant a library that marks every
# load of itself, planted where the loader must not look. lumplantimp imports
# the same library under the name lumplantdep.dll, which is built into a folder
# of its own so that no test program's folder holds it: the tests plant it
# where a library's dependencies must not be looked for.
if(LUM_WINDOWS)
    add_library(lumcore_testres SHARED ${CMAKE_CURRENT_LIST_DIR}/testres/testres.rc)
    set_target_properties(lumcore_testres PROPERTIES LINKER_LANGUAGE C PREFIX "" OUTPUT_NAME lumcoretestres)
    target_include_directories(lumcore_testres PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testres)
    target_link_options(lumcore_testres PRIVATE -nostdlib -Wl,-e,0)
    add_library(lumcore_plant SHARED ${CMAKE_CURRENT_LIST_DIR}/testplant/plant.cpp)
    set_target_properties(lumcore_plant PROPERTIES PREFIX "" OUTPUT_NAME lumplant)
    add_library(lumcore_plantdep SHARED ${CMAKE_CURRENT_LIST_DIR}/testplant/plant.cpp)
    set_target_properties(lumcore_plantdep PROPERTIES PREFIX "" OUTPUT_NAME lumplantdep
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plantdep)
    add_library(lumcore_plantimp SHARED ${CMAKE_CURRENT_LIST_DIR}/testplant/importer.cpp)
    set_target_properties(lumcore_plantimp PROPERTIES PREFIX "" OUTPUT_NAME lumplantimp)
    target_link_libraries(lumcore_plantimp PRIVATE lumcore_plantdep)

    foreach(variant mon tray)
        lum_gtest(core_foundation_${variant}_test SOURCES
            ${CMAKE_CURRENT_LIST_DIR}/refstring_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/refstring_format_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/refstring_load_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tracelog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/linelog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/libraryload_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/coretest_util.cpp
            LIBS lumfound_${variant})
        add_dependencies(core_foundation_${variant}_test lumcore_testres lumcore_plant lumcore_plantimp)
    endforeach()
    lum_check_binary(lumcore_testres)
    lum_check_binary(lumcore_plant)
endif()
