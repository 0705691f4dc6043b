# The Debian package: `cpack -G DEB` in the build folder makes
# quillet_<version>_<arch>.deb with the programs in /usr/bin and their files
# under /usr/share/quillet, the desktop entry and the hicolor icons.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvan")
set(CPACK_PACKAGE_CONTACT "Quillet <contato@quillet.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Assistente para desenvolvedores de bancos Firebird e InterBase")
set(CPACK_PACKAGE_DESCRIPTION
    "Perfis de conexão em pastas de projetos, scripts SQL com histórico, metadados em árvore com DDL, "
    "consultas, usuários do servidor, notas e blocos de código, sobre o cliente Firebird.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# The linked libraries (Qt 6, QScintilla, libcurl, OpenSSL) come from
# dpkg-shlibdeps; the ones loaded at run time are named here: the Firebird
# client and its embedded engine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
