# Tests of the converters, the command writer and the compressor; the engine
# benchmark and the compressor's round-trip fuzzer (native clang only).
# The tests and the fuzzer compile the sources themselves so that the
# sanitizers (and the fuzzer's coverage) see inside them.
set(LUM_WRITER_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/compress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compress_sse2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_sse2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdwriter.cpp)

lum_gtest(engine_writer_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compress_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/cmdwriter_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/convert_test.cpp
            ${LUM_WRITER_SOURCES})
target_include_directories(engine_writer_test PRIVATE ${PROJECT_SOURCE_DIR})

# The converters once more with the SSE2 field kernel only: processors without
# SSSE3 take it; where the build machine has SSSE3 the other tests take the
# copy compiled for it.
lum_gtest(engine_convert_sse2_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/convert_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
            ${CMAKE_CURRENT_LIST_DIR}/convert_sse2.cpp
            ${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp)
target_include_directories(engine_convert_sse2_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(engine_convert_sse2_test PRIVATE KOLT_CONV_NO_SSSE3=1)

# The compressor once more without its SSE2 mask builder: the path the i686
# build takes, checked against the same step-by-step groups.
lum_gtest(engine_rle_portable_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compress_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/compress.cpp)
target_include_directories(engine_rle_portable_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(engine_rle_portable_test PRIVATE KOLT_RLE_PORTABLE=1)

# The compressor with the baseline encoder only: processors without BMI1/BMI2
# take it; where the build machine has them the other tests take the copy
# compiled for them.
lum_gtest(engine_rle_baseline_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compress_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/compress.cpp)
target_include_directories(engine_rle_baseline_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(engine_rle_baseline_test PRIVATE KOLT_RLE_NO_DISPATCH=1)

lum_fuzzer(compress_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/compress_fuzz.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/compress.cpp)
if(TARGET compress_fuzzer)
    target_include_directories(compress_fuzzer PRIVATE ${PROJECT_SOURCE_DIR})
endif()

if(LUM_NATIVE AND TARGET benchmark::benchmark)
    add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
    target_link_libraries(engine_bench PRIVATE koltcore benchmark::benchmark)
endif()

# The same parts set up from the generated model tables through the loader.
lum_gtest(engine_writer_tables_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/writer_tables_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
    LIBS koltcore)
target_compile_definitions(engine_writer_tables_test PRIVATE KOLT_TABLE_DIR="${KOLT_TABLE_DIR}")
add_dependencies(engine_writer_tables_test kolttab_tables)
