# Communication library wrapper, status channel and the fault guard.
list(APPEND LUM_MONITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sehguard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vuzidbase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vuzidchannel.cpp
)
