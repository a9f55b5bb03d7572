# Paired-plane pages through the exports, read back by the virtual printer.
lum_gtest(page_pair_test SHARDS 4 EMULATION_HEAVY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_pair_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vprinter.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
    LIBS koltcore)
target_compile_definitions(page_pair_test PRIVATE
    KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables"
    KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
add_dependencies(page_pair_test kolttab_tables)
