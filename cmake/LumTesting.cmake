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

function(lum_test_environment test)
    if(LUM_WINDOWS)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            "WINEPREFIX=${LUM_WINEPREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mshtml=;mscoree=")
    endif()
endfunction()

function(lum_gtest name)
    cmake_parse_arguments(T "WINDOW" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
    if(LUM_NATIVE AND LUM_SANITIZE)
        target_compile_options(${name} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${name} PRIVATE -fsanitize=address,undefined)
    endif()
    if(LUM_NATIVE)
        add_test(NAME ${name} COMMAND ${name})
    elseif(LUM_RUN_WINDOWS_TESTS)
        add_test(NAME ${name} COMMAND ${LUM_WINE_LAUNCH} $<TARGET_FILE:${name}>
                 WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
        lum_test_environment(${name})
        if(T_WINDOW)
            set_property(TEST ${name} APPEND PROPERTY LABELS window)
        endif()
    endif()
    if(TEST ${name})
        set_property(TEST ${name} APPEND PROPERTY LABELS ${LUM_TARGET})
    endif()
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
        target_link_libraries(${name} PRIVATE ${T_LIBS})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    endif()
endfunction()
