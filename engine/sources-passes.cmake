# Pass tables, the pass sequencer and the query export's logic (Windows-free).
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/passtable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/getvalue.cpp
)
