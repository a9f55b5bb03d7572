# Driver configuration: registry keys, install-script reader, auxiliary
# library binding, model profile, driver data files, lock and small helpers.
list(APPEND LUM_FOUNDATION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/critlock.cpp
)
