# The ink gauge under Wine: geometry tables, the window class, and pixel
# probes on captures of the painted dial.
if(LUM_WINDOWS)
    lum_gtest(inkgauge_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/inkgauge_test.cpp ${CMAKE_CURRENT_LIST_DIR}/inklevelbar_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/inkpanerules_test.cpp
        LIBS lumwinharness luminkgauge lumwinbase lummon_core)
    add_dependencies(inkgauge_test lumres)
endif()
