# The ink-order dialog and the ink-order exports. The rules that need no
# window build natively for their table tests; the dialog and the exports are
# linked whole into lummon.
add_library(luminkordertext STATIC ${CMAKE_CURRENT_LIST_DIR}/inkordertext.cpp)
target_include_directories(luminkordertext PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(luminkordertext PUBLIC lumfound_native)
if(LUM_WINDOWS)
    add_library(luminkorderdlg STATIC
        ${CMAKE_CURRENT_LIST_DIR}/inkorderdlg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkordermsg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkorderexports.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkordertext.cpp)
    target_include_directories(luminkorderdlg PUBLIC ${PROJECT_SOURCE_DIR})
    # Builds on the ink-order decision, the meter classes and the status
    # window's controls, which lummon links whole; a program that links it
    # names them after it.
    target_link_libraries(luminkorderdlg PUBLIC lumfound_mon winspool)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luminkorderdlg>")
endif()
