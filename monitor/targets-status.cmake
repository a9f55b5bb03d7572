# Tests of the status decoding, natively and under Wine, and the reply fuzzer.
lum_gtest(statusreply_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusreply_test.cpp ${CMAKE_CURRENT_LIST_DIR}/statusdecode_test.cpp
    LIBS lummon_native)
# The fuzzer compiles the decoders itself so that they carry its coverage and
# AddressSanitizer instrumentation.
lum_fuzzer(statusreply_fuzz SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/statusreply_fuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statusreply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statusdecode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statustables.cpp)
if(TARGET statusreply_fuzz)
    target_include_directories(statusreply_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    # A short run under ctest keeps the target working; the long runs are
    # made by hand (-max_total_time=600).
    add_test(NAME statusreply_fuzz_smoke COMMAND statusreply_fuzz -runs=200000 -seed=1 -max_len=600)
    set_property(TEST statusreply_fuzz_smoke APPEND PROPERTY LABELS ${LUM_TARGET})
endif()
if(LUM_WINDOWS)
    # The stand-in status strings are linked into the test program, which
    # serves as its own resource library.
    lum_gtest(statusinfo_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusinfo_test.cpp ${CMAKE_CURRENT_LIST_DIR}/statussim_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/statusspool_test.cpp
                ${PROJECT_SOURCE_DIR}/standins/resdll/status.rc
        LIBS lumwinharness lummon_core lumsim)
    add_dependencies(statusinfo_test lummaint_full lummaint_window lummaint_none lumres sim_VUZID)
    if(TEST statusinfo_test)   # it installs printers
        lum_spooler_tests(statusinfo_test)
    endif()
endif()
