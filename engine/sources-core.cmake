# Engine core: job and page interface, line store, model-table loader.
list(APPEND LUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kolt_job.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kolt_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kolt_linestore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kolt_loader.cpp)
