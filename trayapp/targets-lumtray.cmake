# lumtray64.exe / lumtray32.exe and its tests.
add_library(lumtray_text STATIC ${LUM_TRAY_NATIVE})
target_include_directories(lumtray_text PUBLIC ${PROJECT_SOURCE_DIR})
lum_gtest(lumtray_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/traytext_test.cpp LIBS lumtray_text)

if(NOT LUM_WINDOWS)
    return()
endif()

add_library(lumtray_core STATIC ${LUM_TRAY_SOURCES})
target_link_libraries(lumtray_core PUBLIC lumtray_text lumfound_tray shlwapi comctl32)

add_executable(lumtray WIN32 ${CMAKE_CURRENT_LIST_DIR}/traymain.cpp ${CMAKE_CURRENT_LIST_DIR}/lumtray.rc)
set_target_properties(lumtray PROPERTIES OUTPUT_NAME lumtray${LUM_BITS})
target_include_directories(lumtray PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(lumtray PRIVATE -municode)
target_link_libraries(lumtray PRIVATE lumtray_core)
lum_check_binary(lumtray)

# Start-up, menu and clean-up end to end: real spooler printer, the built
# program, the recorders of the stand-ins. The fixture library is test and
# demo code only.
set(_lum_tray_runtime lumtray lumres lumres_rtl lummon hostrec_standin tavrim_standin lummaint_full lummaint_none drvaux_standin)
add_library(lumtrayfixture STATIC ${CMAKE_CURRENT_LIST_DIR}/traytest_fixture.cpp)
target_link_libraries(lumtrayfixture PUBLIC lumtray_core lumprinterfixture)
add_dependencies(lumtrayfixture ${_lum_tray_runtime})
lum_gtest(lumtray_frame_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainframe_test.cpp LIBS lumtrayfixture)
add_dependencies(lumtray_frame_test ${_lum_tray_runtime})
lum_gtest(lumtray_run_test WINDOW SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumtray_run_test.cpp LIBS lumtrayfixture)
add_dependencies(lumtray_run_test ${_lum_tray_runtime})
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(lumtray_frame_test lumtray_run_test)
endif()
