lum_gtest(cmdtoken_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdtoken_test.cpp LIBS lumfound_native)
lum_fuzzer(cmdtoken_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdtoken_fuzz.cpp LIBS lumfound_native)

if(LUM_WINDOWS)
    foreach(variant mon tray)
        add_executable(mapchild_${variant} ${CMAKE_CURRENT_LIST_DIR}/mapchild.cpp)
        target_link_libraries(mapchild_${variant} PRIVATE lumfound_${variant})
        target_link_options(mapchild_${variant} PRIVATE -municode)
        lum_gtest(sharedmap_test_${variant} SOURCES ${CMAKE_CURRENT_LIST_DIR}/sharedmap_test.cpp
                  LIBS lumfound_${variant})
        target_compile_definitions(sharedmap_test_${variant} PRIVATE LUM_MAPCHILD=L"mapchild_${variant}.exe")
        add_dependencies(sharedmap_test_${variant} mapchild_${variant})
    endforeach()
endif()

if(LUM_WINDOWS)
    foreach(variant mon tray)
        lum_gtest(cmdinfo_test_${variant} SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdinfo_test.cpp LIBS lumfound_${variant})
    endforeach()
endif()

if(LUM_WINDOWS)
    foreach(variant mon tray)
        lum_gtest(targetkey_test_${variant} SOURCES ${CMAKE_CURRENT_LIST_DIR}/targetkey_test.cpp LIBS lumfound_${variant})
        add_dependencies(targetkey_test_${variant} monlib_standin)
    endforeach()
endif()

if(LUM_WINDOWS)
    foreach(variant mon tray)
        lum_gtest(keys_driver_test_${variant} SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_driver_test.cpp
                  LIBS lumfound_${variant} lumprinterfixture)
        add_dependencies(keys_driver_test_${variant} monlib_standin)
    endforeach()
endif()

# They add and delete printers and drivers: one at a time per spooler lane.
if(LUM_RUN_WINDOWS_TESTS)
    lum_spooler_tests(targetkey_test_mon targetkey_test_tray cmdinfo_test_tray keys_driver_test_mon keys_driver_test_tray)
endif()
