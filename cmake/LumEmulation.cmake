# i386 test programs on an x86-64 host that cannot run 32-bit code itself:
# qemu user-mode emulation runs Wine's 32-bit loader, served by the 64-bit
# wineserver of the build's prefix (scripts/i386-env.sh prepares that prefix).
# Sets LUM_RUN_WINDOWS_TESTS, LUM_EMULATED and LUM_WINE_LAUNCH (the command
# that runs a program) when everything needed is here, else says what is missing.
#
# qemu before 10 cannot: Debian 12's 7.2 spends ~47 s per process in failed
# mappings and then fails to map Wine's shared user data.
set(LUM_WINE32 "/usr/lib/wine/wine" CACHE FILEPATH "Wine loader for i386 programs")
find_program(LUM_QEMU_I386 NAMES qemu-i386 DOC "qemu user-mode emulator for i386")
find_program(LUM_HOST_CC NAMES gcc cc DOC "host C compiler (builds the i386 trap-number shim)")

set(_lum_emul_missing "")
set(_lum_emul_shim_src ${PROJECT_SOURCE_DIR}/tests/i386/trapno_shim.c)
set(LUM_TRAPNO_SHIM ${CMAKE_BINARY_DIR}/i386/trapno_shim.so)
if(NOT LUM_QEMU_I386)
    list(APPEND _lum_emul_missing "qemu-i386")
else()
    execute_process(COMMAND ${LUM_QEMU_I386} --version OUTPUT_VARIABLE _lum_qemu_version ERROR_QUIET)
    string(REGEX MATCH "version ([0-9]+)" _lum_qemu_major "${_lum_qemu_version}")
    if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 LESS 10)
        list(APPEND _lum_emul_missing "qemu-i386 10 or later (found: ${CMAKE_MATCH_1})")
    endif()
endif()
if(NOT EXISTS ${LUM_WINE32})
    list(APPEND _lum_emul_missing "Wine's i386 loader ${LUM_WINE32} (wine32:i386)")
endif()
if(LUM_HOST_CC)
    # The shim must build: a 32-bit host C library (gcc-multilib) is needed.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/i386)
    execute_process(COMMAND ${LUM_HOST_CC} -m32 -shared -fPIC -o ${CMAKE_BINARY_DIR}/i386/probe.so
                            ${_lum_emul_shim_src} -ldl
                    RESULT_VARIABLE _lum_cc32 OUTPUT_QUIET ERROR_QUIET)
    if(NOT _lum_cc32 EQUAL 0)
        list(APPEND _lum_emul_missing "a host compiler for -m32 (gcc-multilib)")
    endif()
else()
    list(APPEND _lum_emul_missing "a host C compiler")
endif()

if(_lum_emul_missing)
    set(LUM_RUN_WINDOWS_TESTS OFF)
    list(JOIN _lum_emul_missing ", " _lum_emul_missing)
    message(STATUS "i386 tests are built only, not run: missing ${_lum_emul_missing}")
    return()
endif()

set(LUM_RUN_WINDOWS_TESTS ON)
set(LUM_EMULATED ON)
add_custom_command(OUTPUT ${LUM_TRAPNO_SHIM}
    COMMAND ${LUM_HOST_CC} -m32 -O2 -Wall -Wextra -shared -fPIC -o ${LUM_TRAPNO_SHIM} ${_lum_emul_shim_src} -ldl
    DEPENDS ${_lum_emul_shim_src}
    COMMENT "Building the i386 trap-number shim")
add_custom_target(lum_trapno_shim ALL DEPENDS ${LUM_TRAPNO_SHIM})
# Wine's loader does not re-exec itself under the emulator (it could not);
# the shim goes to the emulated program only, never to the host's processes.
set(LUM_WINE_LAUNCH ${LUM_QEMU_I386} -L / -E WINELOADERNOEXEC=1 -E LD_PRELOAD=${LUM_TRAPNO_SHIM} ${LUM_WINE32})
message(STATUS "i386 tests run under ${LUM_QEMU_I386} with ${LUM_WINE32}")
