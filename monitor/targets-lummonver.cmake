# The monitor library's version resource.
if(LUM_WINDOWS)
    target_sources(lummon PRIVATE ${CMAKE_CURRENT_LIST_DIR}/lummonver.rc)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/lummonver.rc PROPERTIES
        COMPILE_DEFINITIONS LUM_BITS=${LUM_BITS})
endif()
