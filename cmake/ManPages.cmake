# kanorive_man_page(<page>): installs the man page <page> of the current source folder (e.g. kanorive.1)
# into its section, compressed as Debian's policy asks; -n keeps the archive the same from build to build.
function(kanorive_man_page page)
    string(REGEX MATCH "[0-9]$" section ${page})
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${page} > ${compressed}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page})
    string(MAKE_C_IDENTIFIER ${page} name)
    add_custom_target(man_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
