# The ink-order decision and the ink-monitor launch. The rules that need no
# window build natively for their table tests; the objects that read the
# registry and start the outside programs are linked whole into lummon.
add_library(luminkorderrules STATIC ${CMAKE_CURRENT_LIST_DIR}/inkorderrules.cpp)
target_include_directories(luminkorderrules PUBLIC ${PROJECT_SOURCE_DIR})
if(LUM_WINDOWS)
    add_library(luminkorder STATIC
        ${CMAKE_CURRENT_LIST_DIR}/iourl.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkorder.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkmonitor.cpp
        ${CMAKE_CURRENT_LIST_DIR}/buynowurl.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkorderinfo.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkorderrules.cpp)
    target_include_directories(luminkorder PUBLIC ${PROJECT_SOURCE_DIR})
    # Builds on lummon_core, which lummon links whole; a program that links
    # it names lummon_core after it.
    # (The rules are compiled in again rather than linked, so that lummon
    # takes this library whole without a second, partial link of the rules.)
    target_link_libraries(luminkorder PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luminkorder>")
endif()
