# Whether a printer's driver names the calling program as its host.
list(APPEND LUM_MONITOR_SOURCES ${CMAKE_CURRENT_LIST_DIR}/targetprinter.cpp)
