# Paired-plane band writer (Windows-free).
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pairwriter.cpp)
