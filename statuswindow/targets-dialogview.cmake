# The status window's view on a real template 102 window under Wine. The
# window host is for test programs and the demo; it ships in no library.
if(LUM_WINDOWS)
    add_library(lumviewhost STATIC ${CMAKE_CURRENT_LIST_DIR}/viewhost.cpp)
    target_include_directories(lumviewhost PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(lumviewhost PUBLIC lumdialogview lumviewbase luminkgauge lumwinbase lummon_core)
    lum_gtest(dialogview_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogview_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogpanes_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/dialogpictures_test.cpp
        LIBS lumwinharness lumviewhost lumdialogview lumviewbase luminkgauge lumwinbase lummon_core)
    add_dependencies(dialogview_test lumres)
endif()
