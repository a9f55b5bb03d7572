# The status window's view and its six panes, linked whole into lummon.
if(LUM_WINDOWS)
    add_library(lumdialogview STATIC
        ${CMAKE_CURRENT_LIST_DIR}/dialogview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/panecontrols.cpp
        ${CMAKE_CURRENT_LIST_DIR}/viewcontext.cpp
        ${CMAKE_CURRENT_LIST_DIR}/statusview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/progressview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/supportview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tipview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/buttonview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inktankview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shutoffview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkviewswitch.cpp)
    target_include_directories(lumdialogview PUBLIC ${PROJECT_SOURCE_DIR})
    # It builds on lumviewbase, luminkgauge, lumwinbase and lummon_core, which
    # lummon links whole and a test program names after it (a plain link here
    # would clash with lummon's whole-archive links).
    target_link_libraries(lumdialogview PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumdialogview>")
endif()
