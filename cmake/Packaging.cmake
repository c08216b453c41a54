# The Debian package, built by CPack (scripts/package runs it):
# build-package/lumadeck_<version>_<arch>.deb. dpkg-shlibdeps finds the
# libraries the program links; the Qt platform plugin it loads at run time
# is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumadeck)
set(CPACK_PACKAGE_VENDOR "Lumadeck developers")
set(CPACK_PACKAGE_CONTACT "Lumadeck developers <lumadeck@pelmora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "slide-out panel with quick controls and system statistics")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumadeck lives in the tray and slides a panel in from the edge of a screen
when the pointer rests against it, when a key is pressed or when the tray
menu opens: quick controls on one page (Do Not Disturb, Wi-Fi, Bluetooth,
night mode, brightness, the music player), live system statistics on the
other (processor, memory, network, power, battery).

A command line opens and closes the panel, for key bindings in tiling
window managers and Wayland compositors.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins Qt loads at run time, so no library links them: the xcb platform
# (qt6-qpa-plugins) and the SVG icon engine and image reader the tray icon,
# the panel and the windows draw their icons with (libqt6svg6).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6 (>= 6.4)")
# DDC/CI brightness of external monitors, loaded when there is no backlight.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libddcutil4")
include(CPack)
