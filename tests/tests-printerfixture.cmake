# The printer fixture: a small library that installs a driver and a printer in
# the Wine prefix for tests and the demo.
if(LUM_WINDOWS)
    add_library(lumprinterfixture STATIC ${CMAKE_CURRENT_LIST_DIR}/printerfixture/printerfixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/printerfixture/lumenfixture.cpp)
    target_include_directories(lumprinterfixture PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(lumprinterfixture PUBLIC winspool advapi32)
endif()
if(LUM_WINDOWS)
    # The Lumen driver copies the stand-in modules built beside the program.
    add_dependencies(lumprinterfixture drvaux_standin drvaux_standin_lack langmod_standin langmod_standin_lack
        nvset_standin nvset_standin_lack gourl_standin gourl_standin_lack lumres)
endif()
if(LUM_WINDOWS)
    add_executable(lumfixture ${CMAKE_CURRENT_LIST_DIR}/printerfixture/lumfixture_tool.cpp)
    target_link_options(lumfixture PRIVATE -municode)
    target_link_libraries(lumfixture PRIVATE lumprinterfixture)
endif()
