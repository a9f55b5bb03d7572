# The host-program test of a printer (also listed by the window exports'
# piece; taken once).
if(NOT "${CMAKE_CURRENT_LIST_DIR}/targetprinter.cpp" IN_LIST LUM_MONITOR_SOURCES)
    list(APPEND LUM_MONITOR_SOURCES ${CMAKE_CURRENT_LIST_DIR}/targetprinter.cpp)
endif()
