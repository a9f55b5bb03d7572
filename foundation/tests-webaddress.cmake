# The web-address opener and field encoder, against the shell recorder.
if(LUM_WINDOWS)
    lum_gtest(webaddress_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/webaddress_test.cpp
        LIBS lumwinharness lumfound_mon)
endif()
