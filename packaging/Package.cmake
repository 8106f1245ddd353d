# What `cmake --install` puts where, and the .deb made from it with CPack
# (scripts/package.sh). The programs find their shipped data at
# bin/../share/qlquery, so any prefix works.

install(TARGETS qlquery qlq RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# qlq runs it for the commands that need Tesseract or libcrypto (cli/HelperCommands.h).
install(TARGETS qlq_helper RUNTIME DESTINATION ${QL_INSTALL_HELPERDIR})
# The web engine's plugin, loaded by qlquery with its first web page
# (web/gui/WebPluginLoader.h); not executable, as Debian has shared objects.
install(TARGETS qlquery_web LIBRARY DESTINATION ${QL_INSTALL_PLUGINDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The shipped data, only ever read (platform/AppPlaces.h).
install(FILES
  ${QL_OUTPUT_DIR}/GameData.mdb
  ${PROJECT_SOURCE_DIR}/data/help.htm
  ${PROJECT_SOURCE_DIR}/data/start.htm
  ${PROJECT_SOURCE_DIR}/data/icons/qlquery.svg
  DESTINATION ${QL_INSTALL_DATADIR})

# The desktop: menu entry, icon theme, software centres.
set(QL_APP_ID org.qlquery.qlquery)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/${QL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/qlquery.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS QL_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/data/icons/${size}/qlquery.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/${QL_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${QL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${QL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Manual pages (compressed, as Debian wants them) and qlq's completion.
foreach(page qlquery.1 qlq.1)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page}.in ${PROJECT_BINARY_DIR}/packaging/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/man/${page}.gz
    COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/packaging/man/${page}
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/man/${page}
    VERBATIM)
  list(APPEND QL_MAN_PAGES ${PROJECT_BINARY_DIR}/packaging/man/${page}.gz)
endforeach()
add_custom_target(ql_man_pages ALL DEPENDS ${QL_MAN_PAGES})
install(FILES ${QL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/qlq.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME qlq)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/_qlq.zsh
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions RENAME _qlq)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/qlq.fish
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

# Debian's documentation files.
set(QL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qlquery)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(ql_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${QL_DOC_DIR})

# The .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qlquery)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qlQuery developers <dev@qlquery.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search window for the answers of Quenlor's imperial-examination quiz")
set(CPACK_PACKAGE_DESCRIPTION "During the imperial-examination quiz of the game Quenlor, type a few\n"
    "characters of the question on screen, or their pinyin initials, into a\n"
    "small always-on-top window and see the matching questions of a local\n"
    "question bank with their answers. Includes qlq, the command-line face of\n"
    "the same bank, to search it, import question files and run SQL on it.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A helper beside a game, not a game: no /usr/games here.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://qlquery.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the SQLite engine is opened at run time,
# Chinese needs a CJK font, the icons the SVG plugin, the standard texts Qt's
# translations, Wayland sessions the Qt Wayland plugin, screen reading the
# recogniser's Chinese data.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsqlite3-0, fonts-wqy-microhei | fonts-noto-cjk | fonts-arphic-ukai, libqt6svg6, qt6-translations-l10n, qt6-wayland, tesseract-ocr-chi-sim")
# F1 and the home page open pages with the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
