# The job-progress follower and its interface (library road and the RPC
# client of the print-progress service, whose stubs widl makes from
# progresssvc.idl).
if(LUM_WINDOWS)
    include(${PROJECT_SOURCE_DIR}/cmake/LumWidl.cmake)
    lum_widl_stubs(LUM_PROGRESS_STUBS ${CMAKE_CURRENT_LIST_DIR}/progresssvc.idl client)
    list(GET LUM_PROGRESS_STUBS 0 LUM_PROGRESS_STUB_DIR)
    list(GET LUM_PROGRESS_STUBS 1 LUM_PROGRESS_STUB_SRC)
    list(APPEND LUM_MONITOR_SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/progressif.cpp
        ${CMAKE_CURRENT_LIST_DIR}/progressrpc.cpp
        ${CMAKE_CURRENT_LIST_DIR}/progressmeter.cpp
        ${LUM_PROGRESS_STUB_SRC})
endif()
