# Installation in the places Debian expects, and a .deb of it (`cmake --build build --target
# package`). The host programs go to /usr/bin, the module and the QR library to a private
# folder of the library directory, what the module only reads (report templates, schema
# scripts) to /usr/share/vorn, the settings to /etc/vorn (a configuration file that an upgrade
# keeps when the administrator changed it). The module finds them relative to the host program
# (ModuleFolders), so a package unpacked anywhere works as well.

set(VORN_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/vorn)
set(VORN_INSTALL_LIB ${CMAKE_INSTALL_LIBDIR}/vorn)
set(VORN_INSTALL_SYSCONF ${CMAKE_INSTALL_FULL_SYSCONFDIR}/vorn)

install(TARGETS vorn-host vorn-dictionary vorn-demo-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS VORN MakeQRBarcode LIBRARY DESTINATION ${VORN_INSTALL_LIB} NAMELINK_SKIP)
install(FILES ${VORN_REPORT_TEMPLATES} DESTINATION ${VORN_INSTALL_DATA}/Report)
foreach(engine sqlite postgresql sqlserver)
    install(FILES ${CMAKE_SOURCE_DIR}/db/${engine}/schema.sql
            DESTINATION ${VORN_INSTALL_DATA}/db/${engine})
    # The numbered scripts that upgrade an older database, for running by hand (the module
    # carries them too).
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/db/${engine}/upgrade
            DESTINATION ${VORN_INSTALL_DATA}/db/${engine} FILES_MATCHING PATTERN "*.sql")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/VORN.ini DESTINATION ${VORN_INSTALL_SYSCONF})
file(GLOB VORN_DOCS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${VORN_DOCS}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorn)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorn
        OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/resources/vorn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/vorn.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# /etc/vorn/VORN.ini is a configuration file: dpkg asks before replacing an edited one.
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "${VORN_INSTALL_SYSCONF}/VORN.ini\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VORN maintainers <vorn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fabric sample archive: products, pictures, labels, stock")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The archive of fabric samples of a fabric seller, with its category tree, pictures on a "
    "file store, QR-code labels, stock movements of samples and the samples customers took. "
    "A Qt host program (vorn-host) opens its windows; other host programs load libVORN.so.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# What the libraries do not name: the SQL drivers, the ODBC driver of SQL Server, the icons,
# the SVG plugin that draws them, the windowing plugins and the Chinese font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, unixodbc, tdsodbc, libqt6svg6, qt6-qpa-plugins, breeze-icon-theme-rcc, fonts-wqy-microhei, libpinyin-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
include(CPack)
