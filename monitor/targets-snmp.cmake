# Command builders and SNMP decoder tests, and the decoder's fuzzer.
lum_gtest(snmp_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/snmp_test.cpp LIBS lummon_native)
# The fuzzer compiles the decoder itself so that it carries the fuzzer's
# coverage and AddressSanitizer instrumentation.
lum_fuzzer(snmpdecode_fuzz SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/snmpdecode_fuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snmpdecode.cpp)
if(TARGET snmpdecode_fuzz)
    target_include_directories(snmpdecode_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    # A short run under ctest keeps the target working; the long runs are
    # made by hand (-max_total_time=600).
    add_test(NAME snmpdecode_fuzz_smoke COMMAND snmpdecode_fuzz -runs=200000 -seed=1 -max_len=600)
    set_property(TEST snmpdecode_fuzz_smoke APPEND PROPERTY LABELS ${LUM_TARGET})
endif()
