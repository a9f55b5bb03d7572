# The ink-purchase popups and their export. The rules that need no window
# build natively for their table tests; the windows are linked whole into
# lummon.
add_library(luminkshoprules STATIC ${CMAKE_CURRENT_LIST_DIR}/inkshoprules.cpp)
target_include_directories(luminkshoprules PUBLIC ${PROJECT_SOURCE_DIR})
if(LUM_WINDOWS)
    add_library(luminkshop STATIC
        ${CMAKE_CURRENT_LIST_DIR}/inkshop.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkshopprint.cpp
        ${CMAKE_CURRENT_LIST_DIR}/inkshoprules.cpp
        ${CMAKE_CURRENT_LIST_DIR}/packagepopup.cpp)
    target_include_directories(luminkshop PUBLIC ${PROJECT_SOURCE_DIR})
    # Builds on lumwinbase and lummon_core, which lummon links whole; a
    # program that links it names both after it. (The rules are compiled in
    # again rather than linked, so that lummon takes this library whole.)
    target_link_libraries(luminkshop PUBLIC lumfound_mon winspool)
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luminkshop>")
endif()
