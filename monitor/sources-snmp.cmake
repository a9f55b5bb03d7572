# Printer command builders and the SNMP reply decoder: Windows-free, so the
# tests and the fuzzer run them natively too.
list(APPEND LUM_MONITOR_NATIVE
    ${CMAKE_CURRENT_LIST_DIR}/printercmd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snmpdecode.cpp)
