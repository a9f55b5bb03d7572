# Reference-counted string, the current resource library, the trace logs and
# the one library loader.
list(APPEND LUM_FOUNDATION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/refstring.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resmodule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logfolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tracelog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linelog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/libraryload.cpp)
