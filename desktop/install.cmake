# Where Linux desktops look: the program, its launcher entry, its software
# centre entry, its manual page and its icons.
include(GNUInstallDirs)
set(VELMAR_RELEASE_DATE 2026-12-15)
configure_file(velmar-desktop.desktop.in
  ${CMAKE_CURRENT_BINARY_DIR}/${VELMAR_APP_ID}.desktop @ONLY)
configure_file(velmar-desktop.metainfo.xml.in
  ${CMAKE_CURRENT_BINARY_DIR}/${VELMAR_APP_ID}.metainfo.xml @ONLY)
configure_file(velmar_desktop.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/velmar_desktop.1 @ONLY)

# Manual pages are installed compressed, without a timestamp in the archive.
set(man_page ${CMAKE_CURRENT_BINARY_DIR}/man/velmar_desktop.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/man/velmar_desktop.1
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/velmar_desktop.1 VERBATIM)
add_custom_target(velmar_man_page ALL DEPENDS ${man_page})

install(TARGETS velmar_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELMAR_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELMAR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 32 48 128 256)
  install(FILES ${icon_dir}/png/${size}.png DESTINATION ${hicolor}/${size}x${size}/apps
    RENAME ${VELMAR_APP_ID}.png)
endforeach()
install(FILES ${icon_svg} DESTINATION ${hicolor}/scalable/apps RENAME ${VELMAR_APP_ID}.svg)
# The bundle icons as drawn, for packagers of other systems; only on request
# (cmake --install <build> --component bundle-icons), never in the Debian package.
install(FILES ${icon_dir}/32x32.png ${icon_dir}/128x128.png ${icon_dir}/128x128@2x.png
  ${icon_dir}/icon.icns ${icon_dir}/icon.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/velmar-desktop/icons
  COMPONENT bundle-icons EXCLUDE_FROM_ALL)
