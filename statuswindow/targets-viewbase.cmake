# The pane rules as tables, and the stacking on a real window under Wine.
if(LUM_WINDOWS)
    lum_gtest(viewbase_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewbase_test.cpp
        LIBS lumviewbase)
endif()
