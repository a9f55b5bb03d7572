# Status decoding: reply parsers, status tables and the pure decoder build
# natively too; the status objects, troubleshooting lookups and cartridge
# texts need the platform.
list(APPEND LUM_MONITOR_NATIVE
    ${CMAKE_CURRENT_LIST_DIR}/statusreply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statustables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statusdecode.cpp)
list(APPEND LUM_MONITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/statusplatform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printerstatus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statusinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statustrouble.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prninkinfoex.cpp)
