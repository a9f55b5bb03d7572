# Tests of the pass tables and the sequencer.
lum_gtest(passtable_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/passtable_test.cpp LIBS koltcore)

# Whole pages through the exports, read back by the test-only virtual printer.
lum_gtest(page_test SHARDS 6 EMULATION_HEAVY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vprinter.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
    LIBS koltcore)
target_compile_definitions(page_test PRIVATE
    KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables"
    KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
add_dependencies(page_test kolttab_tables)

# The query export exists in the i386 DLL only, at ordinal 508.
if(LUM_WINDOWS AND TARGET kolteng)
    if(LUM_BITS EQUAL 32)
        set(_kolt_query present)
    else()
        set(_kolt_query absent)
    endif()
    lum_host_test(kolteng_query_export COMMAND ${Python3_EXECUTABLE}
        ${CMAKE_CURRENT_LIST_DIR}/check_getvalue_export.py ${LUM_OBJDUMP} $<TARGET_FILE:kolteng> ${_kolt_query})
endif()

# Head offsets, blank pages, refused writes and the query logic.
lum_gtest(sequencer_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequencer_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
    LIBS koltcore)
target_compile_definitions(sequencer_test PRIVATE
    KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables"
    KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
add_dependencies(sequencer_test kolttab_tables)

# Page call sequences for libFuzzer (native clang only).
lum_fuzzer(page_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_fuzz.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vprinter.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
    LIBS koltcore)
if(TARGET page_fuzz)
    target_compile_definitions(page_fuzz PRIVATE
        KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables"
        KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
    add_dependencies(page_fuzz kolttab_tables)
endif()

# Whole-page benchmarks join engine_bench (defined by a later piece, hence deferred).
function(_kolt_add_page_bench)
    if(TARGET engine_bench)
        target_sources(engine_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/page_bench.cpp
                                            ${PROJECT_SOURCE_DIR}/engine/test_host.cpp)
        target_compile_definitions(engine_bench PRIVATE
            KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables"
            KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
        add_dependencies(engine_bench kolttab_tables)
    endif()
endfunction()
cmake_language(DEFER CALL _kolt_add_page_bench)
