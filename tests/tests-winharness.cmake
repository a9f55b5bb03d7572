# The window test harness shared by the window tests and the demo (static,
# linked into test programs and demo hosts only; no deliverable links it).
if(LUM_WINDOWS)
    add_library(lumwinharness STATIC
        ${CMAKE_CURRENT_LIST_DIR}/winharness/picture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/winharness/uiscript.cpp
        ${CMAKE_CURRENT_LIST_DIR}/winharness/uirecorder.cpp
        ${CMAKE_CURRENT_LIST_DIR}/winharness/gdicounter.cpp
        ${CMAKE_CURRENT_LIST_DIR}/winharness/stringmodule.cpp)
    target_include_directories(lumwinharness PUBLIC ${PROJECT_SOURCE_DIR})
    # UiCalls comes from the foundation variant the program links (list this
    # library before it).
    target_link_libraries(lumwinharness PUBLIC user32 gdi32 ole32 uuid)
endif()
