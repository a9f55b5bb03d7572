# The troubleshooting guide and the print-wait dialogs of the status window.
# The guide's page reader needs no window and builds in every build, for its
# native table test; the dialogs go into the status window's library (it
# runs them), so whatever links the status window has them.
add_library(lumguidepages STATIC ${CMAKE_CURRENT_LIST_DIR}/guidepages.cpp)
target_include_directories(lumguidepages PUBLIC ${PROJECT_SOURCE_DIR})
if(LUM_WINDOWS)
    target_sources(lumdetail PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/troubleguide.cpp
        ${CMAKE_CURRENT_LIST_DIR}/printwait.cpp
        ${CMAKE_CURRENT_LIST_DIR}/doublesides.cpp)
    # lummon takes the reader through the status window's library.
    target_link_libraries(lumdetail PUBLIC lumguidepages)
endif()
