# Pass tables, the pass sequencer and the query logic (Windows-free).
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/passtable.cpp
)
