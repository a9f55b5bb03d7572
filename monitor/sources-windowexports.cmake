# The window and document exports, the tray-program launch with its logon
# entry, and their Windows-free texts (also built natively).
list(APPEND LUM_MONITOR_NATIVE
    ${CMAKE_CURRENT_LIST_DIR}/launchtext.cpp)
list(APPEND LUM_MONITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/documentprops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iconlaunch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/traystart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowcalls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowexports.cpp)
