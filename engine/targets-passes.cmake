# Tests of the pass tables and the sequencer.
lum_gtest(passtable_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/passtable_test.cpp LIBS koltcore)

# Whole pages through the exports, read back by the test-only virtual printer.
lum_gtest(page_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vprinter.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
    LIBS koltcore)
target_compile_definitions(page_test PRIVATE
    KOLT_TABLE_DIR="${CMAKE_BINARY_DIR}/modeltables/tables"
    KOLT_TINY_HEX="${PROJECT_SOURCE_DIR}/modeltables/tiny_model.hex")
add_dependencies(page_test kolttab_tables)
