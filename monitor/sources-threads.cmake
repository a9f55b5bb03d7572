# Status threads, the watchdog and the command channels.
list(APPEND LUM_MONITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/statuschannel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/watchdog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdchannel.cpp)
