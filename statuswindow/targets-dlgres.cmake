# The dialog templates, pictures, icons, strings and tables of the stand-in
# resource library that the status window's dialogs and the consumables and
# preference dialogs load: each template made into a window under Xvfb.
if(LUM_WINDOWS)
    lum_gtest(dlgresources_test WINDOW
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlgresources_test.cpp
        LIBS lumwinbase lummon_core)
    target_link_libraries(dlgresources_test PRIVATE comctl32)
    add_dependencies(dlgresources_test lumres)
endif()
