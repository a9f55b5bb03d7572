# Per-printer target keys, argument files and the shared window-registration mapping.
list(APPEND LUM_FOUNDATION_NATIVE
    ${CMAKE_CURRENT_LIST_DIR}/cmdtoken.cpp)
list(APPEND LUM_FOUNDATION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cmdinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sharedmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/targetkey.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapname.cpp)
