# lum_widl_stubs(<out-var> <idl> <client|server>): compiles an RPC interface
# with widl for the build's processor into the current binary folder and puts
# the header folder and stub source into <out-var> (header folder first).
# The stubs are generated code: compiled without warnings.
if(LUM_WINDOWS)
    find_program(LUM_WIDL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-widl REQUIRED)
endif()
function(lum_widl_stubs out idl side)
    get_filename_component(_name ${idl} NAME_WE)
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/widl_${side})
    if(side STREQUAL "client")
        set(_flag -c)
        set(_src ${_dir}/${_name}_c.c)
    else()
        set(_flag -s)
        set(_src ${_dir}/${_name}_s.c)
    endif()
    if(LUM_BITS EQUAL 64)
        set(_arch -m64)
    else()
        set(_arch -m32)
    endif()
    add_custom_command(OUTPUT ${_dir}/${_name}.h ${_src}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
        COMMAND ${LUM_WIDL} ${_arch} -Oif -h ${_flag} -H ${_name}.h ${idl}
        WORKING_DIRECTORY ${_dir}
        DEPENDS ${idl}
        COMMENT "widl ${_name} (${side})"
        VERBATIM)
    set_source_files_properties(${_src} PROPERTIES COMPILE_OPTIONS "-w")
    set(${out} ${_dir} ${_src} PARENT_SCOPE)
endfunction()
