# The window foundation: dialog bases, custom controls, the sound holder and
# the version dialog. Linked whole into lummon.
if(LUM_WINDOWS)
    add_library(lumwinbase STATIC
        ${CMAKE_CURRENT_LIST_DIR}/dialogbase.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dlgitem.cpp
        ${CMAKE_CURRENT_LIST_DIR}/bargraph.cpp
        ${CMAKE_CURRENT_LIST_DIR}/animimage.cpp
        ${CMAKE_CURRENT_LIST_DIR}/drawbutton.cpp
        ${CMAKE_CURRENT_LIST_DIR}/soundres.cpp
        ${CMAKE_CURRENT_LIST_DIR}/versiondlg.cpp)
    target_include_directories(lumwinbase PUBLIC ${PROJECT_SOURCE_DIR})
    # It builds on lummon_core (the library's modules and printer store); a
    # program that links it names lummon_core after it (lummon links that whole).
    target_link_libraries(lumwinbase PUBLIC lumfound_mon version)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumwinbase>")
endif()
