# Client code of Wayland protocols, made at build time with wayland-scanner: a static library of the
# protocols' interface tables and, in its build folder, one header per protocol named
# <protocol>-client-protocol.h. The library's users include those headers.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

# vokrm_wayland_protocols(TARGET XML...): TARGET holds the code of every XML file given; a file named
# without a folder is looked for among the system's protocols (stable/ and unstable/).
function(vokrm_wayland_protocols target)
    # pkg-config's variables are per folder: a folder that calls this one may not have looked for it.
    find_package(PkgConfig REQUIRED)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    file(MAKE_DIRECTORY "${out_dir}")
    set(sources "")
    foreach(xml IN LISTS ARGN)
        if(NOT IS_ABSOLUTE "${xml}")
            file(GLOB_RECURSE found "${WAYLAND_PROTOCOLS_DIR}/*/${xml}")
            if(NOT found)
                message(FATAL_ERROR "No Wayland protocol ${xml} under ${WAYLAND_PROTOCOLS_DIR}")
            endif()
            list(GET found 0 xml)
        endif()
        get_filename_component(name "${xml}" NAME_WE)
        set(header "${out_dir}/${name}-client-protocol.h")
        set(code "${out_dir}/${name}-protocol.c")
        add_custom_command(OUTPUT "${header}" COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${header}"
                           DEPENDS "${xml}" VERBATIM)
        add_custom_command(OUTPUT "${code}" COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${code}"
                           DEPENDS "${xml}" VERBATIM)
        list(APPEND sources "${header}" "${code}")
    endforeach()
    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} SYSTEM PUBLIC "${out_dir}")
    pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
    target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
