# The ink-meter and track-bar controls, linked whole into lummon.
if(LUM_WINDOWS)
    add_library(luminkmeter STATIC ${CMAKE_CURRENT_LIST_DIR}/inkmeter.cpp)
    target_include_directories(luminkmeter PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(luminkmeter PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luminkmeter>")
endif()
