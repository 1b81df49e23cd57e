# kanorive_man_page(<page>): installs the man page <page> of the current source folder (e.g. kanorive.1)
# into its section, compressed as Debian's policy asks; -n keeps the archive the same from build to build.
# A page named <name>.ja.1 is the Japanese one, installed as ja/man1/<name>.1.gz.
function(kanorive_man_page page)
    string(REGEX MATCH "[0-9]$" section ${page})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
    set(destination ${CMAKE_INSTALL_MANDIR}/man${section})
    set(installed_name ${page})
    if(page MATCHES "^(.+)\\.ja\\.([0-9])$")
        set(installed_name ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
        set(destination ${CMAKE_INSTALL_MANDIR}/ja/man${section})
        # Break points for groff (see japanese-man-breaks); man-db passes the page through preconv, so the
        # source stays UTF-8.
        set(source ${CMAKE_CURRENT_BINARY_DIR}/${page})
        set(breaks ${PROJECT_SOURCE_DIR}/cmake/japanese-man-breaks)
        add_custom_command(OUTPUT ${source}
            COMMAND python3 ${breaks} ${CMAKE_CURRENT_SOURCE_DIR}/${page} > ${source}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${breaks})
    endif()
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND gzip -9n -c ${source} > ${compressed}
        DEPENDS ${source})
    string(MAKE_C_IDENTIFIER ${page} name)
    add_custom_target(man_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination} RENAME ${installed_name}.gz)
endfunction()
