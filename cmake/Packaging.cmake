# The Debian package (cpack -G DEB, see scripts/package). Library dependencies
# come from dpkg-shlibdeps; what the programs load at run time (the SQL drivers,
# the display plugins, libcurl for mail) is named here because no linker sees it.
set(CPACK_PACKAGE_NAME zendra)
set(CPACK_PACKAGE_VENDOR Kalvex)
set(CPACK_PACKAGE_CONTACT "Kalvex <packages@kalvex.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of shop scales and labellers")
set(CPACK_PACKAGE_DESCRIPTION
    "Zendra keeps the product catalogue of a shop's weighing and labelling devices
(counter and self-service scales, packers and labellers) and loads it into
them. It reads sales data back, imports back-office files and can run
unattended as a server (zendra-cli serve, a systemd user unit).")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, libqt6svg6, libcurl4, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# cpack would first build every target (all test programs too); scripts/package
# builds just what is installed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
