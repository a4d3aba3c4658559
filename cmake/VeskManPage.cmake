# vesk_install_man_page(PAGE SECTION)
#
# Fills the version and release date into the man page PAGE (a path relative to the
# calling folder) and installs it in man/manSECTION, compressed with gzip -9n as Debian
# wants man pages: no name or time stamp in the header, so every build gives the same bytes.
# Where gzip is missing (Windows builds, which install no man pages in practice) the page
# is installed as it is.
find_program(VESK_GZIP gzip)

function(vesk_install_man_page page section)
    get_filename_component(name ${page} NAME)
    set(configured ${CMAKE_CURRENT_BINARY_DIR}/${name})
    configure_file(${page} ${configured} @ONLY)
    if(VESK_GZIP)
        add_custom_command(OUTPUT ${configured}.gz
            COMMAND ${VESK_GZIP} -9nkf ${configured}
            DEPENDS ${configured}
            COMMENT "Compressing man page ${name}"
            VERBATIM)
        add_custom_target(man_page_${name} ALL DEPENDS ${configured}.gz)
        install(FILES ${configured}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} ${ARGN})
    else()
        install(FILES ${configured} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} ${ARGN})
    endif()
endfunction()
