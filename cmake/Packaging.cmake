# A Debian package of the installed tree: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loftbar)
set(CPACK_PACKAGE_VENDOR Quilmark)
set(CPACK_PACKAGE_CONTACT "${LOFTBAR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny always-on-top desktop bar")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A borderless 110 x 17 bar that stays above all other windows of an X11\ndesktop: the time and free memory in turn every second, a run dialog,\naudio CD control, a session panel and a menu of your own programs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; Qt's X11
# platform plugin and libsndfile (for rips) are loaded at run time, and
# documents open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsndfile1, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, dbus")
set(CPACK_STRIP_FILES ON)
include(CPack)
