# Cartridge-chip checks, the one-shot status exports and the cartridge
# dialogs. Linked whole into lummon.
if(LUM_WINDOWS)
    add_library(lumchipcheck STATIC
        ${CMAKE_CURRENT_LIST_DIR}/vrexcheck.cpp
        ${CMAKE_CURRENT_LIST_DIR}/genuinecore.cpp
        ${CMAKE_CURRENT_LIST_DIR}/genuinecheck.cpp
        ${CMAKE_CURRENT_LIST_DIR}/chipwarning.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkinfo.cpp
        ${CMAKE_CURRENT_LIST_DIR}/vrexwait.cpp)
    target_include_directories(lumchipcheck PUBLIC ${PROJECT_SOURCE_DIR})
    # It builds on lumwinbase and lummon_core, which lummon links whole; a
    # program that links it names both after it.
    target_link_libraries(lumchipcheck PUBLIC lumfound_mon)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumchipcheck>")
endif()
