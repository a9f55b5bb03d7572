# The one way out to the browser: the http(s)-only opener and the encoder of
# fields put into web addresses.
list(APPEND LUM_FOUNDATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/webaddress.cpp)
# The check of resource and setting texts used as formats (no Windows API),
# and the one way such a text is formatted into a string.
list(APPEND LUM_FOUNDATION_NATIVE ${CMAKE_CURRENT_LIST_DIR}/formatcheck.cpp)
list(APPEND LUM_FOUNDATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/loadedformat.cpp)
