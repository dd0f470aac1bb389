# The application icons, all drawn from icons/icon.svg at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PNG2ICNS png2icns REQUIRED)

set(icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.svg)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(icon_pngs)
foreach(size 16 32 48 128 256)
  set(png ${icon_dir}/png/${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/png
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()

# The five bundle icons.
add_custom_command(
  OUTPUT ${icon_dir}/32x32.png ${icon_dir}/128x128.png ${icon_dir}/128x128@2x.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/png/32.png ${icon_dir}/32x32.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/png/128.png ${icon_dir}/128x128.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/png/256.png ${icon_dir}/128x128@2x.png
  DEPENDS ${icon_pngs} VERBATIM)
add_custom_command(OUTPUT ${icon_dir}/icon.icns
  COMMAND ${PNG2ICNS} ${icon_dir}/icon.icns ${icon_dir}/png/16.png ${icon_dir}/png/32.png
          ${icon_dir}/png/48.png ${icon_dir}/png/128.png ${icon_dir}/png/256.png > /dev/null
  DEPENDS ${icon_pngs})
add_custom_command(OUTPUT ${icon_dir}/icon.ico
  COMMAND make_ico ${icon_dir}/icon.ico 16:${icon_dir}/png/16.png 32:${icon_dir}/png/32.png
          48:${icon_dir}/png/48.png 256:${icon_dir}/png/256.png
  DEPENDS make_ico ${icon_pngs} VERBATIM)
add_custom_target(velmar_icons ALL DEPENDS
  ${icon_dir}/32x32.png ${icon_dir}/128x128.png ${icon_dir}/128x128@2x.png
  ${icon_dir}/icon.icns ${icon_dir}/icon.ico)
