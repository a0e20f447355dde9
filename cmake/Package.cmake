# A Debian package of the installed layout (scripts/package): `cpack -G DEB` in the build
# folder. The library dependencies come from dpkg-shlibdeps; there are no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tollvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tollvane developers <tollvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Browse the web through public HTTP proxies from the tray")
# CPack indents the continuation lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Keeps lists of public HTTP proxy servers, checks and ranks them, and points\nthe browsers at a local relay on 127.0.0.1:3128 that forwards every request\nthrough the proxy chosen at the moment.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
