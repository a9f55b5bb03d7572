# The status window's pane base and the rules that arrange the panes.
if(LUM_WINDOWS)
    add_library(lumviewbase STATIC ${CMAKE_CURRENT_LIST_DIR}/viewbase.cpp)
    target_include_directories(lumviewbase PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumviewbase>")
endif()
