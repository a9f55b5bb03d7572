# The one way out to the browser: the http(s)-only opener and the encoder of
# fields put into web addresses.
list(APPEND LUM_FOUNDATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/webaddress.cpp)
