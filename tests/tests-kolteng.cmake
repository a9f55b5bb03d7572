# kolteng and kolttab as the driver uses them: loaded by path, tables read as
# type-4000 resources (Windows builds; run under Wine in the x64 build).
if(LUM_WINDOWS)
    lum_gtest(kolteng_dll_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/kolteng_dll_test.cpp LIBS lumccall)
    target_compile_definitions(kolteng_dll_test PRIVATE
        KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables" KOLT_BITS=L"${LUM_BITS}")
    target_include_directories(kolteng_dll_test PRIVATE ${PROJECT_SOURCE_DIR})
    add_dependencies(kolteng_dll_test kolteng kolttab)
endif()
