# The printer fixture: a small library that installs a driver and a printer in
# the Wine prefix for tests and the demo.
if(LUM_WINDOWS)
    add_library(lumprinterfixture STATIC ${CMAKE_CURRENT_LIST_DIR}/printerfixture/printerfixture.cpp)
    target_include_directories(lumprinterfixture PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(lumprinterfixture PUBLIC winspool advapi32)
endif()
