# lum_gtest(<name> SOURCES <src...> [LIBS <lib...>] [WINDOW])
#   Builds a GoogleTest program. In the x64 build ctest runs it under Wine in
#   the build tree's private prefix; in the native build it runs directly; in
#   the x86 build it runs under Wine's i386 loader, emulated, when the host can
#   (cmake/LumEmulation.cmake), else it is compiled and linked only. WINDOW
#   marks tests that open real windows (they need the display the test runner
#   starts).
set(LUM_WINE "/usr/lib/wine/wine64" CACHE FILEPATH "Wine loader for x86-64 programs")
if(NOT LUM_WINE_LAUNCH)
    set(LUM_WINE_LAUNCH ${LUM_WINE})
endif()
set(LUM_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "private Wine prefix of this build")
# Every Windows test starts through tests/run-in-lane.sh, which moves a
# spooler test into the prefix of the lane ctest gave it (lum_spooler_tests).
set(LUM_TEST_LAUNCH bash ${PROJECT_SOURCE_DIR}/tests/run-in-lane.sh ${LUM_WINE_LAUNCH})

# The overrides' ";" is escaped: unescaped, the property's list split it and
# only the first override reached the tests.
function(lum_test_environment test)
    if(LUM_WINDOWS)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            "WINEPREFIX=${LUM_WINEPREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mshtml=\\;mscoree=")
    endif()
endfunction()

# The code under test carries the flags of the program that tests it: a native
# test links a copy of each static library it names built with the sanitizers,
# a fuzz target a copy that also carries the fuzzer's coverage (a fuzzer that
# links an uninstrumented library is blind to it, and neither would see the
# library's own memory faults). The copies are made once, on first use, from
# the library's sources, include directories and definitions; the plain
# library stays as it is for benchmarks and tools.
set(LUM_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
set(LUM_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
function(lum_instrumented_libs out kind)   # lum_instrumented_libs(<out var> san|fuzz <libs...>)
    set(result)
    foreach(lib IN LISTS ARGN)
        set(type "")
        if(TARGET ${lib})
            get_target_property(type ${lib} TYPE)
        endif()
        if(NOT type STREQUAL "STATIC_LIBRARY")
            list(APPEND result ${lib})
            continue()
        endif()
        set(copy ${lib}_${kind})
        if(NOT TARGET ${copy})
            get_target_property(srcdir ${lib} SOURCE_DIR)
            get_target_property(srcs ${lib} SOURCES)
            set(abs)
            foreach(src IN LISTS srcs)
                cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${srcdir} OUTPUT_VARIABLE src_abs)
                list(APPEND abs ${src_abs})
            endforeach()
            add_library(${copy} STATIC EXCLUDE_FROM_ALL ${abs})
            foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES
                         INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_LINK_LIBRARIES)
                get_target_property(val ${lib} ${prop})
                if(val)
                    set_property(TARGET ${copy} PROPERTY ${prop} ${val})
                endif()
            endforeach()
            if(kind STREQUAL "fuzz")
                target_compile_options(${copy} PRIVATE ${LUM_FUZZ_FLAGS})
            else()
                target_compile_options(${copy} PRIVATE ${LUM_SAN_FLAGS})
            endif()
        endif()
        list(APPEND result ${copy})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# lum_gtest(<name> [WINDOW] [SHARDS n] [ALONE filter] [OWN filter] SOURCES ...
# LIBS ...): a GoogleTest program and its ctest entry. SHARDS splits a long
# program into n entries (<name>_<k>of<n>, GoogleTest's own sharding) that
# ctest runs side by side. ALONE takes the tests matching a GoogleTest filter
# out of the entry into <name>_alone, which runs after every other window test
# (lum_add_alone_tests): tests of the focus, the capture or the cursor, which
# another window program on the display would take from them. OWN takes them
# into <name>_own, a process of their own: tests that need a library's
# process-wide state as a fresh process has it. EMULATION_HEAVY marks a
# program whose entries keep a core busy for minutes when emulated: in the
# emulated build they share a few slots (lum_emulation_lane), so that the
# window and program tests run beside them keep cores of their own.
function(lum_gtest name)
    cmake_parse_arguments(T "WINDOW;EMULATION_HEAVY" "SHARDS;ALONE;OWN" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(LUM_NATIVE AND LUM_SANITIZE)
        lum_instrumented_libs(T_LIBS san ${T_LIBS})
        target_compile_options(${name} PRIVATE ${LUM_SAN_FLAGS})
        target_link_options(${name} PRIVATE -fsanitize=address,undefined)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
    if(NOT LUM_NATIVE AND NOT LUM_RUN_WINDOWS_TESTS)
        return()
    endif()
    if(NOT T_SHARDS OR T_SHARDS LESS 2)
        set(tests ${name})
    else()
        set(tests)
        foreach(k RANGE 1 ${T_SHARDS})
            list(APPEND tests ${name}_${k}of${T_SHARDS})
        endforeach()
    endif()
    set(args)
    set(excluded)
    if(T_ALONE)
        list(APPEND excluded ${T_ALONE})
        set_property(GLOBAL APPEND PROPERTY LUM_ALONE_TESTS "${name}=${T_ALONE}")
    endif()
    if(T_OWN)
        list(APPEND excluded ${T_OWN})
        list(APPEND tests ${name}_own)
    endif()
    if(excluded)
        list(JOIN excluded ":" excluded)
        set(args --gtest_filter=-${excluded})
    endif()
    set(k 0)
    foreach(test IN LISTS tests)
        set(test_args ${args})
        if(test STREQUAL "${name}_own")
            set(test_args --gtest_filter=${T_OWN})
        endif()
        if(LUM_NATIVE)
            add_test(NAME ${test} COMMAND ${name} ${test_args})
        else()
            add_test(NAME ${test} COMMAND ${LUM_TEST_LAUNCH} $<TARGET_FILE:${name}> ${test_args}
                     WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
            lum_test_environment(${test})
            if(T_WINDOW)
                set_property(TEST ${test} APPEND PROPERTY LABELS window)
                set_property(GLOBAL APPEND PROPERTY LUM_WINDOW_TESTS ${test})
            endif()
        endif()
        if(NOT test STREQUAL name AND NOT test STREQUAL "${name}_own")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${k}")
        endif()
        set_property(TEST ${test} APPEND PROPERTY LABELS ${LUM_TARGET})
        if(T_EMULATION_HEAVY)
            lum_emulation_lane(${test})
        endif()
        math(EXPR k "${k} + 1")
    endforeach()
endfunction()

# lum_emulation_lane(<test>): in the emulated i386 build the test takes one
# slot of the resource "emulation", of which the build offers half as many as
# the host has cores (below), so that at most that many such tests run at once
# whatever ctest's -j, each starting as soon as a slot is free. Longer budgets
# would only hide the starved tests beside them.
function(lum_emulation_lane test)
    if(NOT LUM_EMULATED)
        return()
    endif()
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_GROUPS "emulation:1")
    # They are the longest entries: started first, they end with the rest.
    set_property(TEST ${test} PROPERTY COST 1000)
endfunction()

# lum_spooler_tests(<tests...>): tests that add or delete printers and
# drivers. Wine's spooler works inside each process on the prefix's shared
# registry keys and driver folders, so two such tests must never run side by
# side in one prefix. Each takes one lane of the resource "spooler": lane 0 is
# the build's prefix, lane k the prefix "<prefix>-lane<k>" (tests/run-in-lane.sh
# moves the test there; scripts/wine-env.sh starts every lane of a prefix).
# ctest hands each test the first free lane, so the lanes run side by side and
# stay evenly busy. Names that are no test of this build are passed over.
function(lum_spooler_tests)
    foreach(test IN LISTS ARGN)
        if(TEST ${test})
            set_property(TEST ${test} APPEND PROPERTY RESOURCE_GROUPS "spooler:1")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LUM_SPOOLER_TEST=1")
        endif()
    endforeach()
endfunction()

# The resources the tests share, in build/<kind>/test-resources.json. ctest
# reads it by itself (CTEST_RESOURCE_SPEC_FILE is written into the build's
# test list), so a plain ctest run keeps the lanes and slots too. The spooler
# lanes: half the cores, at most three (each lane is a whole prefix and its
# server); scripts/wine-env.sh reads their number from <prefix>.lanes.
if(LUM_RUN_WINDOWS_TESTS)
    cmake_host_system_information(RESULT _lum_cores QUERY NUMBER_OF_LOGICAL_CORES)
    math(EXPR _lum_half "${_lum_cores} / 2")
    if(_lum_half LESS 1)
        set(_lum_half 1)
    endif()
    set(LUM_SPOOLER_LANES ${_lum_half})
    if(LUM_SPOOLER_LANES GREATER 3)
        set(LUM_SPOOLER_LANES 3)
    endif()
    set(_lum_ids)
    math(EXPR _lum_last "${LUM_SPOOLER_LANES} - 1")
    foreach(k RANGE 0 ${_lum_last})
        list(APPEND _lum_ids "{\"id\": \"${k}\", \"slots\": 1}")
    endforeach()
    list(JOIN _lum_ids ", " _lum_ids)
    set(_lum_resources "\"spooler\": [${_lum_ids}]")
    if(LUM_EMULATED)
        string(APPEND _lum_resources ",\n   \"emulation\": [{\"id\": \"0\", \"slots\": ${_lum_half}}]")
    endif()
    file(WRITE ${CMAKE_BINARY_DIR}/test-resources.json
        "{\"version\": {\"major\": 1, \"minor\": 0},\n"
        " \"local\": [{${_lum_resources}}]}\n")
    file(WRITE ${LUM_WINEPREFIX}.lanes "${LUM_SPOOLER_LANES}\n")
    set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/test-resources.json)
endif()

# The <name>_alone entries of lum_gtest(... ALONE ...), each after every window
# test of the build; called once, after all folders have added their tests.
function(lum_add_alone_tests)
    get_property(alone GLOBAL PROPERTY LUM_ALONE_TESTS)
    get_property(windows GLOBAL PROPERTY LUM_WINDOW_TESTS)
    foreach(entry IN LISTS alone)
        string(REPLACE "=" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 filter)
        add_test(NAME ${name}_alone COMMAND ${LUM_TEST_LAUNCH} $<TARGET_FILE:${name}> --gtest_filter=${filter}
                 WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
        lum_test_environment(${name}_alone)
        set_property(TEST ${name}_alone APPEND PROPERTY LABELS window ${LUM_TARGET})
        set_property(TEST ${name}_alone PROPERTY DEPENDS ${windows})
    endforeach()
endfunction()

# lum_host_test(<name> COMMAND <cmd...>): a check that runs on the build host
# (objdump over the cross-built binaries); registered in every build.
function(lum_host_test name)
    cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    set_property(TEST ${name} APPEND PROPERTY LABELS ${LUM_TARGET} host)
endfunction()

# Put every program and library of a build side by side so that programs find
# the DLLs they load by name.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# lum_check_binary(<target> [exports...]): the cross-built binary needs nothing
# beyond the system DLLs and exports the names given (checked with objdump).
if(LUM_WINDOWS)
    find_program(LUM_OBJDUMP NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-objdump REQUIRED)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
function(lum_check_binary target)
    if(LUM_WINDOWS)
        lum_host_test(imports_${target} COMMAND ${Python3_EXECUTABLE}
            ${PROJECT_SOURCE_DIR}/tests/check_imports.py ${LUM_OBJDUMP} $<TARGET_FILE:${target}> ${ARGN})
    endif()
endfunction()

# lum_include_pieces(<kind>): includes every <kind>-*.cmake of the current
# folder in name order. A folder's pieces (one per part of the system) list
# their own files this way, so that they can be added side by side.
macro(lum_include_pieces kind)
    file(GLOB _lum_pieces CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}-*.cmake)
    list(SORT _lum_pieces)
    foreach(_lum_piece IN LISTS _lum_pieces)
        include(${_lum_piece})
    endforeach()
endmacro()

# Fuzz targets: native build with clang only; `lum_fuzzer(name SOURCES ... LIBS ...)`.
function(lum_fuzzer name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    if(LUM_NATIVE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_executable(${name} ${T_SOURCES})
        lum_instrumented_libs(T_LIBS fuzz ${T_LIBS})
        target_link_libraries(${name} PRIVATE ${T_LIBS})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    endif()
endfunction()
