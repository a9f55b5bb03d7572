# Dot converters, printer command writer and row compression (the engine's hot path).
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/compress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdwriter.cpp)
