# The monitor library lummon64.dll / lummon32.dll. Its exports are listed in
# lummon.def under their plain names; the whole monitoring core is linked in,
# so that pieces that register themselves at start-up are part of it.
if(LUM_WINDOWS)
    add_library(lummon SHARED ${CMAKE_CURRENT_LIST_DIR}/lummonmain.cpp ${CMAKE_CURRENT_LIST_DIR}/lummon.def)
    set_target_properties(lummon PROPERTIES PREFIX "" OUTPUT_NAME lummon${LUM_BITS})
    target_link_libraries(lummon PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lummon_core>" lumfound_mon)
    set(LUM_LUMMON_EXPORTS
        PrMonitoringStart PrGetChannel PrCheckModelID PrGetTimerValue PrGetStatus PrMonitoringEnd
        PrSetRegDefaultValue PrReleaseRegistry)
    lum_check_binary(lummon ${LUM_LUMMON_EXPORTS})
endif()
