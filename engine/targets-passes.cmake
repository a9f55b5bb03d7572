# Tests of the pass tables and the sequencer.
lum_gtest(passtable_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/passtable_test.cpp LIBS koltcore)
