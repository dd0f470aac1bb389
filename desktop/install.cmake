# Where Linux desktops look: the program, its launcher entry and its icons.
include(GNUInstallDirs)
configure_file(velmar-desktop.desktop.in
  ${CMAKE_CURRENT_BINARY_DIR}/${VELMAR_APP_ID}.desktop @ONLY)

install(TARGETS velmar_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELMAR_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 32 48 128 256)
  install(FILES ${icon_dir}/png/${size}.png DESTINATION ${hicolor}/${size}x${size}/apps
    RENAME ${VELMAR_APP_ID}.png)
endforeach()
install(FILES ${icon_svg} DESTINATION ${hicolor}/scalable/apps RENAME ${VELMAR_APP_ID}.svg)
# The bundle icons as drawn, for packagers of other systems.
install(FILES ${icon_dir}/32x32.png ${icon_dir}/128x128.png ${icon_dir}/128x128@2x.png
  ${icon_dir}/icon.icns ${icon_dir}/icon.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/velmar-desktop/icons)
