# The status window's job control: its decisions that need no window
# (jobrules.cpp) build natively for their table tests; the handlers join the
# status window's library.
add_library(lumjobrules STATIC ${CMAKE_CURRENT_LIST_DIR}/jobrules.cpp)
target_include_directories(lumjobrules PUBLIC ${PROJECT_SOURCE_DIR})

if(LUM_WINDOWS)
    target_sources(lumdetail PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/detailcommands.cpp
        ${CMAKE_CURRENT_LIST_DIR}/detailwait.cpp
        ${CMAKE_CURRENT_LIST_DIR}/spoolerjobs.cpp)
    target_link_libraries(lumdetail PUBLIC lumjobrules)
endif()
