# The web-address opener and field encoder, against the shell recorder; the
# format check also natively, under the sanitizers.
if(LUM_WINDOWS)
    lum_gtest(webaddress_test SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/webaddress_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/formatcheck_test.cpp
        LIBS lumwinharness lumfound_mon)
endif()
if(LUM_NATIVE)
    lum_gtest(formatcheck_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/formatcheck_test.cpp LIBS lumfound_native)
endif()
