# Installation into an FHS prefix and the Debian package (cpack -G DEB).
#
# The programs carry their data (texts, commands, schema, templates) as
# resources, so an installed program needs only itself, its desktop entries,
# icons and the file types it opens.
include(GNUInstallDirs)

install(TARGETS QEL66 QELAdmin66 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The SQLite extension for other SQLite programs (".load .../qel/qelsqlite").
install(TARGETS qelsqlite LIBRARY DESTINATION lib/qel)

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
file(GLOB QEL_FILETYPE_ICONS ${PROJECT_SOURCE_DIR}/data/icons/filetypes/*.svg)
install(FILES ${QEL_FILETYPE_ICONS} DESTINATION ${QEL_HICOLOR}/mimetypes)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/server.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The user guide is the programs' help (<prefix>/share/qel/help, found from
# <prefix>/bin as "../share/qel/help").
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/user-guide/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qel/help)

# One package holds both programs: they share their libraries' code and are
# installed together in an office.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VENDOR "QEL")
set(CPACK_PACKAGE_CONTACT "QEL developers <qel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Business management for trading and production companies")
set(CPACK_PACKAGE_DESCRIPTION
    "Registers, orders, invoices, stock and payments (QEL66) and their administration (QELAdmin66),\non SQLite or PostgreSQL.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
