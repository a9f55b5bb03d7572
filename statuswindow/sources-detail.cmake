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
