# Installation into an FHS prefix and the Debian package (cpack -G DEB).
#
# The programs carry their data (texts, commands, schema, templates) as
# resources, so an installed program needs only itself, its desktop entries,
# icons and the file types it opens.
include(GNUInstallDirs)

install(TARGETS QEL66 QELAdmin66 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The SQLite extension for other SQLite programs (".load .../qel/qelsqlite").
# The file lives one folder deeper, in lib/qel/sqlite, and lib/qel/qelsqlite.so
# is a link to it: CPack's Debian generator takes any shared object directly
# under a folder of /usr/lib for a library of the linker's path and would add
# postinst and postrm scripts that run ldconfig for nothing.
install(TARGETS qelsqlite LIBRARY DESTINATION lib/qel/sqlite)
install(CODE [[
  file(CREATE_LINK sqlite/qelsqlite.so "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/qel/qelsqlite.so" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/lib/qel/qelsqlite.so")
]])

# The shipped plug-ins and their descriptors: the program's plug-in folder
# (<bin>/../lib/qel/plugins).
get_property(QEL_PLUGIN_TARGETS GLOBAL PROPERTY QEL_PLUGIN_TARGETS)
get_property(QEL_PLUGIN_DESCRIPTORS GLOBAL PROPERTY QEL_PLUGIN_DESCRIPTORS)
install(TARGETS ${QEL_PLUGIN_TARGETS} RUNTIME DESTINATION lib/qel/plugins)
install(FILES ${QEL_PLUGIN_DESCRIPTORS} DESTINATION lib/qel/plugins)
get_property(QEL_PLUGIN_PRICE_FILES GLOBAL PROPERTY QEL_PLUGIN_PRICE_FILES)
install(FILES ${QEL_PLUGIN_PRICE_FILES} DESTINATION lib/qel/plugins/prices)

set(QEL_LINUX_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)
install(FILES ${QEL_LINUX_DIR}/qel66.desktop ${QEL_LINUX_DIR}/qeladmin66.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QEL_LINUX_DIR}/qel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME qel.xml)

set(QEL_HICOLOR ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/client.svg DESTINATION ${QEL_HICOLOR}/apps RENAME qel66.svg)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/admin.svg DESTINATION ${QEL_HICOLOR}/apps RENAME qeladmin66.svg)
# The icons of the file types qel.xml names (data packages have none: no
# program opens them from the desktop).
foreach(type connection form report)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/filetypes/application-x-qel-${type}.svg
          DESTINATION ${QEL_HICOLOR}/mimetypes)
endforeach()

# The documents an administrator needs, under the package's name
# (/usr/share/doc/qel): the server's set-up, trusting data packages, the
# copyright and the Debian changelog (compressed as Debian wants it: gzip -9n,
# no name or time inside).
set(QEL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/qel)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/server.md
              ${PROJECT_SOURCE_DIR}/docs/data-packages.md ${QEL_LINUX_DIR}/copyright
        DESTINATION ${QEL_DOCDIR})
set(QEL_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
# The manual pages of the two programs, compressed the same way.
set(QEL_PACKAGE_GZ)
foreach(pair "changelog|changelog.Debian.gz" "QEL66.1|QEL66.1.gz" "QELAdmin66.1|QELAdmin66.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 packed)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${packed}
                     COMMAND gzip -9nc ${QEL_LINUX_DIR}/${source} > ${CMAKE_CURRENT_BINARY_DIR}/${packed}
                     DEPENDS ${QEL_LINUX_DIR}/${source} VERBATIM)
  list(APPEND QEL_PACKAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/${packed})
endforeach()
add_custom_target(qel_package_docs ALL DEPENDS ${QEL_PACKAGE_GZ})
install(FILES ${QEL_CHANGELOG_GZ} DESTINATION ${QEL_DOCDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QEL66.1.gz ${CMAKE_CURRENT_BINARY_DIR}/QELAdmin66.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# What lintian is told to leave (each with its reason in the file).
install(FILES ${QEL_LINUX_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME qel)

# The user guide is the programs' help (<prefix>/share/qel/help, found from
# <prefix>/bin as "../share/qel/help"); /usr/share/doc/qel/guide leads to it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/user-guide/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qel/help)
install(CODE [[
  file(CREATE_LINK ../../qel/help "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc/qel/guide" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/doc/qel/guide")
]])

# One package holds both programs: they share their libraries' code and are
# installed together in an office.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VENDOR "QEL")
# The maintainer named in the package: whoever builds a package for his
# office sets his own (-DQEL_PACKAGE_CONTACT="Name <address>").
set(QEL_PACKAGE_CONTACT "QEL developers <developers@qel.example.org>" CACHE STRING
    "The maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${QEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Business management for trading and production companies")
set(CPACK_PACKAGE_DESCRIPTION
    "Registers, orders, invoices, stock and payments (QEL66) and their\nadministration (QELAdmin66), on SQLite or PostgreSQL.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision (6.6.1-1): the changelog is changelog.Debian.gz
# of a package that is no Debian-native one; its first entry names the same.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as a plug-in, so the library scan cannot see it: the SQLite driver of
# Qt's SQL module (the SVG icon engine comes with the linked libqt6svg6).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# Backups and restores of a PostgreSQL database run the server's own tools.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client")
include(CPack)
