# lummon's start-up and printer information, the monitoring run, the registry
# set-up exports and the print-to-file wait.
list(APPEND LUM_MONITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/globalinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/monrun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtarget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/regsetup.cpp)
