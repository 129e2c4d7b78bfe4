# The Debian package: `cpack -G DEB` in a configured and built folder (see the README).
# Dependencies come from the shared-library scan of the executables (dpkg-shlibdeps), plus what
# is loaded at run time and so escapes the scan.
set(CPACK_PACKAGE_NAME bourselle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Bourselle")
# PLACEHOLDER: no maintainer address has been chosen yet (".invalid" can never be delivered to);
# data/package/changelog carries the same one, and data/package/copyright names no licence yet.
set(CPACK_PACKAGE_CONTACT "Bourselle maintainers <maintainers@bourselle.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portfolio tracker for the desktop")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/data/package/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 and Wayland platform plugins are loaded by Qt at run time; the chart images of the
# local finance service need a font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Notifications go through the desktop's notification service over the session bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package's documentation folder.
set(BOURSELLE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/bourselle)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
  COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/data/package/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/package/changelog VERBATIM)
add_custom_target(bourselle_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
  DESTINATION ${BOURSELLE_DOC_DIR})

include(CPack)
