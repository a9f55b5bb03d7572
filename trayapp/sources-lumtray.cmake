# The tray program's pieces: Windows-free texts (also built natively) and the
# window, menu, command, timer and utility code of lumtray.
set(LUM_TRAY_NATIVE ${CMAKE_CURRENT_LIST_DIR}/traytext.cpp)
set(LUM_TRAY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/trayapp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainframe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/traymenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/traycommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/traytimers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utycall.cpp)
