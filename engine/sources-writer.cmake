# Dot converters, printer command writer and row compression (the engine's hot path).
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/compress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compress_sse2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_sse2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdwriter.cpp)

# The converter's SSSE3 kernels (chosen at run time) in both builds. The
# i686 build's baseline has no SSE2: its field kernel and row encoders take
# copies compiled for SSE2, also chosen at run time. Win32 callers align the
# stack to 4 bytes only, hence the realignment of the i686 copies.
if(LUM_TARGET STREQUAL "x86")
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp PROPERTIES COMPILE_OPTIONS "-mssse3;-mstackrealign")
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/convert_sse2.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/compress_sse2.cpp PROPERTIES COMPILE_OPTIONS "-msse2;-mstackrealign")
else()
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/convert_ssse3.cpp PROPERTIES COMPILE_OPTIONS -mssse3)
endif()
