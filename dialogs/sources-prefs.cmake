# The monitoring preferences with their help and list controls. Linked whole
# into lummon, whose preferences export opens them.
if(LUM_WINDOWS)
    add_library(lumprefs STATIC
        ${CMAKE_CURRENT_LIST_DIR}/prefsdlg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/prefsshop.cpp
        ${CMAKE_CURRENT_LIST_DIR}/prefshelp.cpp
        ${CMAKE_CURRENT_LIST_DIR}/prefslists.cpp
        ${CMAKE_CURRENT_LIST_DIR}/prefsshared.cpp)
    target_include_directories(lumprefs PUBLIC ${PROJECT_SOURCE_DIR})
    # It builds on the agent switch (lumsharedagent) and lummon_core, which
    # lummon links whole; a program that links it names both after it.
    target_link_libraries(lumprefs PUBLIC lumfound_mon comctl32)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumprefs>")
endif()
