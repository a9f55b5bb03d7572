# Cartridge-chip reply parsers and the chip warning rules: Windows-free, so
# the tests and the fuzzer run them natively too. The checks themselves and
# the one-shot status exports need the platform.
list(APPEND LUM_MONITOR_NATIVE
    ${CMAKE_CURRENT_LIST_DIR}/chipreply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chiprules.cpp)
list(APPEND LUM_MONITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/getprnstatus.cpp)
