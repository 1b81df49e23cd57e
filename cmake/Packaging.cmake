# Installing like a desktop program, and the .deb package.
install(FILES ${PROJECT_SOURCE_DIR}/data/kanorive.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/kanorive.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Bitmaps beside the SVG for menus and docks that do not draw SVG; 48x48 is the theme's fallback size.
foreach(size IN ITEMS 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/kanorive-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME kanorive.png)
endforeach()

# What Debian asks of every package: the copyright and licence, and the changelog compressed as policy wants
# it (gzip -9n, so the same text always gives the same bytes).
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kanorive)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog)
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/data/debian/changelog
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kanorive)

set(KANORIVE_PACKAGE_MAINTAINER "Kanorive developers <kanorive@example.org>"
    CACHE STRING "Maintainer field of the .deb package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kanorive)
set(CPACK_PACKAGE_VENDOR Kanorive)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds, plays and records NHK radio catch-up programmes")
set(CPACK_PACKAGE_DESCRIPTION "Kanorive searches the catch-up catalogue of NHK's radio web API for the
programme corners whose title matches a keyword and lists their episodes. It
plays an episode inside its window through libvlc or in an ffplay window, or
records it with ffmpeg into a tagged .m4a file. kanorive-rec records whole
series unattended, never the same episode twice, from a systemd user timer.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KANORIVE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries (Qt, PCRE2, the C++ runtime, and libcurl, which only the private HTTP library links)
# come from dpkg-shlibdeps with their versions: CPack hands it every ELF file of the package, that library
# too. libvlc is opened at run time and ffmpeg/ffplay are started as programs, so no tool can see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# TagLib's symbols name libtag1v5, a package that only pulls in libtag1v5-vanilla, which holds the library:
# that one is named too, so that the package depends on what it links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libvlc5, vlc-plugin-base, ffmpeg, libtag1v5-vanilla")
# kanorive-rec serve: its HTTP server and its QR codes, named as well as found by dpkg-shlibdeps.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libmicrohttpd12, libqrencode4")
# Qt's own translations give its standard buttons (OK, Cancel) in the language the rest is shown in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")

find_program(KANORIVE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT KANORIVE_DPKG_SHLIBDEPS)
    message(WARNING "dpkg-shlibdeps (dpkg-dev) not found: the .deb would lack its library dependencies")
endif()

include(CPack)
