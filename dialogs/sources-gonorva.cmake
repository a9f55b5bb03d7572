# The web-address export for host programs, linked whole into lummon.
if(LUM_WINDOWS)
    add_library(lumgonorva STATIC ${CMAKE_CURRENT_LIST_DIR}/gonorvaexport.cpp)
    target_include_directories(lumgonorva PUBLIC ${PROJECT_SOURCE_DIR})
    # Builds on the ink-shop readers of luminkorder and on lummon_core, which
    # lummon links whole; a program that links it names both after it.
    target_link_libraries(lumgonorva PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumgonorva>")
endif()
