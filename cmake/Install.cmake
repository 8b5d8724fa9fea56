# What `cmake --install` lays out: the programs, the desktop entry, the icon,
# the AppStream metainfo, the user unit of the headless server, the man pages
# and the bash completion. The simulator (zendra-devsim) is a test tool and is
# not installed.
set(CMAKE_INSTALL_DOCDIR share/doc/zendra)
include(GNUInstallDirs)
set(dist_outputs ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)

set(ZENDRA_APP_ID com.kalvex.Zendra)
set(dist ${CMAKE_SOURCE_DIR}/dist)
set(gen ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${gen})

install(TARGETS zendra zendra-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${dist}/${ZENDRA_APP_ID}.metainfo.xml ${gen}/${ZENDRA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${dist}/${ZENDRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${gen}/${ZENDRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The unit names the program by its installed path, known only when installing
# (cpack installs under /usr whatever the build tree's prefix is).
install(CODE "
    file(READ \"${dist}/zendra.service.in\" unit)
    string(REPLACE \"@CMAKE_INSTALL_FULL_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        unit \"\${unit}\")
    file(WRITE \"${gen}/zendra.service\" \"\${unit}\")")
install(FILES ${gen}/zendra.service DESTINATION lib/systemd/user)
install(FILES ${dist}/zendra-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME zendra-cli)
install(FILES ${dist}/zendra.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${dist}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian wants the package's changelog compressed beside the copyright file.
configure_file(${dist}/changelog.in ${gen}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${gen}/changelog.Debian.gz
    COMMAND gzip -9nkf ${gen}/changelog.Debian
    DEPENDS ${gen}/changelog.Debian VERBATIM)
install(FILES ${gen}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Rendered once per change of the SVG; menus of older desktops want PNGs.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    foreach(size 16 24 32 48 64 128 256)
        set(png ${gen}/icons/${size}x${size}/zendra.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${dist}/zendra.svg
            DEPENDS ${dist}/zendra.svg VERBATIM)
        list(APPEND dist_outputs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
else()
    message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()

# Man pages from the programs' own --help, which both print without a display.
find_program(HELP2MAN help2man)
if(HELP2MAN)
    foreach(program zendra zendra-cli)
        if(program STREQUAL "zendra")
            set(what "desktop application for the catalogue of weighing and labelling devices")
        else()
            set(what "headless server and administration commands of Zendra")
        endif()
        set(man ${gen}/${program}.1)
        add_custom_command(OUTPUT ${man}.gz
            COMMAND ${HELP2MAN} --no-info --no-discard-stderr --name=${what}
                --output=${man} $<TARGET_FILE:${program}>
            COMMAND gzip -9nf ${man}
            DEPENDS ${program} VERBATIM)
        list(APPEND dist_outputs ${man}.gz)
        install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
else()
    message(STATUS "help2man not found: no man pages")
endif()
add_custom_target(zendra_dist ALL DEPENDS ${dist_outputs})
