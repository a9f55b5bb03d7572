# Status-poll benchmarks (run by hand under Wine; see poll_bench.cpp). ctest
# only checks that the program still works, never how fast.
if(LUM_WINDOWS)
    add_executable(poll_bench ${CMAKE_CURRENT_LIST_DIR}/poll_bench.cpp)
    target_link_options(poll_bench PRIVATE -municode)
    target_link_libraries(poll_bench PRIVATE lummon_core lummonfixture lumsim)
    add_dependencies(poll_bench sim_VUZID lummon lumres drvaux_standin)
endif()
if(LUM_RUN_WINDOWS_TESTS)
    add_test(NAME poll_bench_check COMMAND ${LUM_TEST_LAUNCH} $<TARGET_FILE:poll_bench> check
             WORKING_DIRECTORY $<TARGET_FILE_DIR:poll_bench>)
    lum_test_environment(poll_bench_check)
    set_tests_properties(poll_bench_check PROPERTIES LABELS ${LUM_TARGET})
    lum_spooler_tests(poll_bench_check)
endif()
