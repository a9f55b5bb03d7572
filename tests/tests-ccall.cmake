# A C caller of exported functions for the tests of the DLLs' calling
# conventions (test-only; linked into test programs, never into a DLL).
if(LUM_WINDOWS)
    add_library(lumccall STATIC ${CMAKE_CURRENT_LIST_DIR}/ccall/ccall.c)
    target_include_directories(lumccall PUBLIC ${PROJECT_SOURCE_DIR})
endif()
