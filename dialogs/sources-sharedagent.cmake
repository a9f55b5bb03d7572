# The printer-sharing agent switch of the monitoring preferences: the
# communication generation, the agent control, the wait dialog and the
# print-service helper. Linked whole into lummon.
if(LUM_WINDOWS)
    add_library(lumsharedagent STATIC
        ${CMAKE_CURRENT_LIST_DIR}/agentdriver.cpp
        ${CMAKE_CURRENT_LIST_DIR}/checkbid.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sagentcontrol.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sharedoption.cpp
        ${CMAKE_CURRENT_LIST_DIR}/srphelper.cpp
        ${CMAKE_CURRENT_LIST_DIR}/waitdlg.cpp)
    target_include_directories(lumsharedagent PUBLIC ${PROJECT_SOURCE_DIR})
    # It builds on lummon_core, which lummon links whole; a program that
    # links it names lummon_core after it.
    target_link_libraries(lumsharedagent PUBLIC lumfound_mon advapi32)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumsharedagent>")
endif()
