# Chip-reply parser and chip rule tests, and the parsers' fuzzer.
lum_gtest(chipreply_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/chipreply_test.cpp LIBS lummon_native)
lum_fuzzer(chipreply_fuzz SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/chipreply_fuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chipreply.cpp)
if(TARGET chipreply_fuzz)
    target_include_directories(chipreply_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    # A short run under ctest keeps the target working; the long runs are
    # made by hand (-max_total_time=600).
    add_test(NAME chipreply_fuzz_smoke COMMAND chipreply_fuzz -runs=200000 -seed=1 -max_len=300)
    set_property(TEST chipreply_fuzz_smoke APPEND PROPERTY LABELS ${LUM_TARGET})
endif()
# The one-shot status exports through the built library.
if(LUM_WINDOWS)
    lum_gtest(getprnstatus_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/getprnstatus_test.cpp
        LIBS lummon_core lummonfixture lumsim)
    add_dependencies(getprnstatus_test sim_VUZID lumres drvaux_standin lummon)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(getprnstatus_test)
endif()
