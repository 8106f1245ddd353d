# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where; the Debian package (debian/, built by
# scripts/package.sh) installs the same. The programs find their shipped data
# at bin/../share/qlquery, so any prefix works.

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

# The licence and the changelog, from their one place in debian/ (the
# package's own tools install the same files there too).
set(QL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qlquery)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
  VERBATIM)
add_custom_target(ql_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${QL_DOC_DIR})
