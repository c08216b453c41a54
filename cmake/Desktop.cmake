# What makes Lumadeck a citizen of the desktop once installed: the desktop
# entry, the AppStream metainfo, the icon in the hicolor theme (the SVG and
# PNGs rendered from it), the manual page, and the copyright and changelog
# a Debian package carries.
#
# The PNGs need rsvg-convert and the manual page scdoc; a build without them
# leaves those out with a message. LUMADECK_PACKAGE (scripts/package) makes
# them required.
include(GNUInstallDirs)

set(LUMADECK_APP_ID org.pelmora.Lumadeck)
set(LUMADECK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_data "${PROJECT_SOURCE_DIR}/data")
set(_out "${PROJECT_BINARY_DIR}/data")
set(_docdir "${CMAKE_INSTALL_DATADIR}/doc/lumadeck")

find_program(LUMADECK_RSVG_CONVERT rsvg-convert)
find_program(LUMADECK_SCDOC scdoc)
find_program(LUMADECK_GZIP gzip)
foreach(tool RSVG_CONVERT SCDOC GZIP)
    if(NOT LUMADECK_${tool} AND LUMADECK_PACKAGE)
        message(FATAL_ERROR "The package needs ${tool} (scripts/deps package installs it)")
    endif()
endforeach()

# The package's changelog names its version; a new version needs an entry.
file(STRINGS "${_data}/debian/changelog" _first LIMIT_COUNT 1)
if(NOT _first MATCHES "^lumadeck \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/debian/changelog starts with '${_first}'; add an entry for ${PROJECT_VERSION}")
endif()

install(FILES "${_data}/${LUMADECK_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_data}/${LUMADECK_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${_data}/icons/lumadeck.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${LUMADECK_APP_ID}.svg)
install(FILES "${_data}/debian/copyright" DESTINATION ${_docdir})

set(_generated)
if(LUMADECK_RSVG_CONVERT)
    foreach(size IN LISTS LUMADECK_ICON_SIZES)
        set(png "${_out}/icons/${size}x${size}/${LUMADECK_APP_ID}.png")
        add_custom_command(
            OUTPUT "${png}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}/icons/${size}x${size}"
            COMMAND ${LUMADECK_RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio
                    --output "${png}" "${_data}/icons/lumadeck.svg"
            DEPENDS "${_data}/icons/lumadeck.svg"
            COMMENT "Rendering the ${size} px icon"
            VERBATIM)
        list(APPEND _generated "${png}")
        install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
else()
    message(STATUS "rsvg-convert not found: the PNG icons are left out (scripts/deps package installs it)")
endif()

if(LUMADECK_SCDOC AND LUMADECK_GZIP)
    add_custom_command(
        OUTPUT "${_out}/lumadeck.1.gz"
        COMMAND sh -c "\"$0\" < \"$1\" | \"$2\" -9n > \"$3\"" ${LUMADECK_SCDOC} "${_data}/lumadeck.1.scd"
                ${LUMADECK_GZIP} "${_out}/lumadeck.1.gz"
        DEPENDS "${_data}/lumadeck.1.scd"
        COMMENT "Writing the manual page"
        VERBATIM)
    list(APPEND _generated "${_out}/lumadeck.1.gz")
    install(FILES "${_out}/lumadeck.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "scdoc not found: the manual page is left out (scripts/deps package installs it)")
endif()

if(LUMADECK_GZIP)
    # -n: no name or time stamp inside, so the same changelog gives the same
    # bytes.
    add_custom_command(
        OUTPUT "${_out}/changelog.gz"
        COMMAND sh -c "\"$0\" -9n < \"$1\" > \"$2\"" ${LUMADECK_GZIP} "${_data}/debian/changelog"
                "${_out}/changelog.gz"
        DEPENDS "${_data}/debian/changelog"
        VERBATIM)
    list(APPEND _generated "${_out}/changelog.gz")
    install(FILES "${_out}/changelog.gz" DESTINATION ${_docdir})
endif()

add_custom_target(lumadeck_desktop_data ALL DEPENDS ${_generated})
