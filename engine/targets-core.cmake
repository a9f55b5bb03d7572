# kolteng DLL, the core's unit tests and the loader fuzzer.
set(KOLT_TABLE_DIR ${CMAKE_BINARY_DIR}/modeltables/tables)

if(LUM_WINDOWS)
    add_library(kolteng SHARED ${CMAKE_CURRENT_LIST_DIR}/kolteng_main.cpp ${CMAKE_CURRENT_LIST_DIR}/kolteng${LUM_BITS}.def)
    target_link_libraries(kolteng PRIVATE koltcore)
    set_target_properties(kolteng PROPERTIES OUTPUT_NAME kolteng${LUM_BITS} PREFIX "" LINKER_LANGUAGE CXX)
    lum_check_binary(kolteng KOLT_StartJob KOLT_EndJob KOLT_StartPage KOLT_EndPage KOLT_DrawData
                     KOLT_GetMemorySize KOLT_AbortJob)
    lum_host_test(kolteng_exports COMMAND ${Python3_EXECUTABLE}
        ${CMAKE_CURRENT_LIST_DIR}/check_kolteng_exports.py ${LUM_OBJDUMP} $<TARGET_FILE:kolteng>)
endif()

lum_gtest(koltcore_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
        ${CMAKE_CURRENT_LIST_DIR}/kolt_api_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/kolt_linestore_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/kolt_loader_test.cpp
    LIBS koltcore)
target_compile_definitions(koltcore_test PRIVATE
    KOLT_TABLE_DIR="${KOLT_TABLE_DIR}"
    KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
add_dependencies(koltcore_test kolttab_tables)

# The engine sources are compiled into the fuzzer itself so that they carry its
# coverage instrumentation.
lum_fuzzer(kolt_loader_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kolt_loader_fuzz.cpp ${LUM_ENGINE_SOURCES})
if(TARGET kolt_loader_fuzz)
    target_include_directories(kolt_loader_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(kolt_loader_fuzz PRIVATE KOLT_TABLE_DIR="${KOLT_TABLE_DIR}")
    add_dependencies(kolt_loader_fuzz kolttab_tables)
endif()
