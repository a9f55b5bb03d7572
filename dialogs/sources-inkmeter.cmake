# The ink-meter and track-bar controls, linked whole into lummon.
if(LUM_WINDOWS)
    add_library(luminkmeter STATIC
        ${CMAKE_CURRENT_LIST_DIR}/inkmeter.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkmeterpaint.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkmetertank.cpp
        ${CMAKE_CURRENT_LIST_DIR}/meterblit.cpp
        ${CMAKE_CURRENT_LIST_DIR}/trackbar.cpp
        ${CMAKE_CURRENT_LIST_DIR}/trackbarmap.cpp
        ${CMAKE_CURRENT_LIST_DIR}/trackbarpaint.cpp)
    target_include_directories(luminkmeter PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(luminkmeter PUBLIC lumfound_mon gdi32 user32)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luminkmeter>")
endif()
