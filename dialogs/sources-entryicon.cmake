# The tray-icon entry question, linked whole into lummon (the window exports
# ask it through their call table).
if(LUM_WINDOWS)
    add_library(lumentryicon STATIC ${CMAKE_CURRENT_LIST_DIR}/entryicondlg.cpp)
    target_include_directories(lumentryicon PUBLIC ${PROJECT_SOURCE_DIR})
    # It builds on lumwinbase and lummon_core, which lummon links whole; a
    # program that links it names both after it.
    target_link_libraries(lumentryicon PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumentryicon>")
endif()
