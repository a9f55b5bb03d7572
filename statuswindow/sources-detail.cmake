# The status window CDetail and the export that runs it. Its decisions that
# need no window (detailrules.cpp) also build natively for their table tests.
add_library(lumdetailrules STATIC ${CMAKE_CURRENT_LIST_DIR}/detailrules.cpp)
target_include_directories(lumdetailrules PUBLIC ${PROJECT_SOURCE_DIR})
if(LUM_WINDOWS)
    target_link_libraries(lumdetailrules PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumdetailrules>")
else()
    target_link_libraries(lumdetailrules PUBLIC lumfound_native)
endif()

if(LUM_WINDOWS)
    add_library(lumdetail STATIC
        ${CMAKE_CURRENT_LIST_DIR}/detail.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailmsg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailstatus.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailcopydata.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailposition.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailjobs.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailsupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/startview.cpp
        ${CMAKE_CURRENT_LIST_DIR}/startentry.cpp)
    target_include_directories(lumdetail PUBLIC ${PROJECT_SOURCE_DIR})
    # Builds on the window foundation, the panes and lummon_core; a program
    # that links it names those after it (lummon links them whole).
    target_link_libraries(lumdetail PUBLIC lumfound_mon winmm)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumdetail>")
endif()
