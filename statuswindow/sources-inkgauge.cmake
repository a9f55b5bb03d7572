# The ink gauge window class and the ink bar, linked whole into lummon with the window
# foundation.
if(LUM_WINDOWS)
    add_library(luminkgauge STATIC ${CMAKE_CURRENT_LIST_DIR}/inkgauge.cpp ${CMAKE_CURRENT_LIST_DIR}/inklevelbar.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkpanerules.cpp)
    target_include_directories(luminkgauge PUBLIC ${PROJECT_SOURCE_DIR})
    # Like lumwinbase it builds on lummon_core, which a program names after it.
    target_link_libraries(luminkgauge PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luminkgauge>")
endif()
