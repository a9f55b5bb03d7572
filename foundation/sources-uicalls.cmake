# The user-interface calls of both programs' windows (sounds, message boxes,
# shell and help), behind one replaceable table.
list(APPEND LUM_FOUNDATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/uicalls.cpp)
