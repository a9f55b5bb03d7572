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
