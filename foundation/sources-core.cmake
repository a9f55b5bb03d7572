# Reference-counted string, the current resource library and the trace logs.
list(APPEND LUM_FOUNDATION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/refstring.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resmodule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logfolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tracelog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linelog.cpp)
