# Driver configuration: registry keys, install-script reader, auxiliary
# library binding, model profile, driver data files, lock and small helpers.
list(APPEND LUM_FOUNDATION_NATIVE
    ${CMAKE_CURRENT_LIST_DIR}/datscript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jobinfo.cpp
)
list(APPEND LUM_FOUNDATION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/critlock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drvaux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gonorvaurl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lumhelpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nvdi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prninkinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registrykey.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spoolinfo.cpp
)
