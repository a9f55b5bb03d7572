# Wine's spooler is one per prefix: programs that add or delete printers and
# drivers run one at a time, or one test's driver changes under another's feet.
foreach(t vuzid_driver_test statusinfo_test)
    if(TEST ${t})
        set_property(TEST ${t} PROPERTY RESOURCE_LOCK lum_spooler)
    endif()
endforeach()
