# Dot converters, printer command writer and row compression (the engine's hot path).
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/compress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdwriter.cpp)

# The field kernel's SSSE3 copy (chosen at run time) is built for x86-64 only;
# the i686 build keeps to its baseline instructions.
if(NOT LUM_TARGET STREQUAL "x86")
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp PROPERTIES COMPILE_OPTIONS -mssse3)
endif()
