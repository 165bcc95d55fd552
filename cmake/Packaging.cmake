# The viewer as a Debian package: `cpack` in the build directory writes
# iniview_<version>_<arch>.deb. The library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME iniview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed 8203de1a maintainers <maintainers@users.noreply.c-seed-8203de1a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for INI files as a collapsible outline")
set(CPACK_PACKAGE_DESCRIPTION "Pick an INI file and it is shown as an outline: the file's name on top,\n\
its sections below it and the keys and comments below each section. The file\n\
is read byte for byte and nothing is written.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
