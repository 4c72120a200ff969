# What `cmake --install` puts under the prefix, and the Debian package that
# CPack makes of the same files (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

# The desktop icon: the program itself draws a sphere headless, and
# make_icon crops and scales the frame to each icon size.
add_executable(make_icon tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE orlesk_core PNG::PNG)
set(ORLESK_ICON_SIZES 16 32 48 64 128 256)
set(ORLESK_ICON_DIR ${PROJECT_BINARY_DIR}/icon)
file(MAKE_DIRECTORY ${ORLESK_ICON_DIR})
set(ORLESK_ICON_SCREEN_WIDTH 1024)
set(ORLESK_ICON_COMMANDS)
set(ORLESK_ICONS)
foreach(size IN LISTS ORLESK_ICON_SIZES)
  list(APPEND ORLESK_ICON_COMMANDS
    COMMAND make_icon png framebuffer.raw ${ORLESK_ICON_SCREEN_WIDTH} ${size} orlesk-${size}.png)
  list(APPEND ORLESK_ICONS ${ORLESK_ICON_DIR}/orlesk-${size}.png)
endforeach()
add_custom_command(OUTPUT ${ORLESK_ICONS}
  COMMAND make_icon sphere sphere.asc
  COMMAND orlesk --headless --screen ${ORLESK_ICON_SCREEN_WIDTH}x868 --seed 1 --threads 1
    --script ${PROJECT_SOURCE_DIR}/tools/icon.script sphere.asc
  ${ORLESK_ICON_COMMANDS}
  DEPENDS make_icon orlesk ${PROJECT_SOURCE_DIR}/tools/icon.script
  WORKING_DIRECTORY ${ORLESK_ICON_DIR}
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(orlesk_icon ALL DEPENDS ${ORLESK_ICONS})

set(ORLESK_MAINTAINER "orlesk maintainers <maintainers@users.noreply.c-seed-7d4e0ed7.example>"
  CACHE STRING "The Maintainer field of the Debian package")

install(TARGETS orlesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The model importer, when it is built; the program looks for it here.
if(TARGET orlesk-import)
  install(TARGETS orlesk-import DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/orlesk)
endif()

# Manual pages are installed compressed, without a time stamp in the header
# so that the package repeats byte for byte.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/orlesk.1.gz
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/orlesk.1 > ${PROJECT_BINARY_DIR}/orlesk.1.gz
  DEPENDS docs/orlesk.1
  VERBATIM)
# changelog.gz is CHANGELOG.md in the form Debian reads a change log in.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md
    -DOUT=${PROJECT_BINARY_DIR}/changelog -DMAINTAINER=${ORLESK_MAINTAINER}
    -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND ${GZIP} -9nf ${PROJECT_BINARY_DIR}/changelog
  DEPENDS CHANGELOG.md cmake/DebianChangelog.cmake
  VERBATIM)
add_custom_target(orlesk_docs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/orlesk.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/orlesk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop offers the program for the formats it opens: its own readers',
# and those of the model importer when that is built.
set(ORLESK_MIME_TYPES image/x-3ds application/x-3ds model/x-3d-studio-ascii)
if(TARGET orlesk-import)
  list(APPEND ORLESK_MIME_TYPES model/obj model/stl model/x.stl-ascii model/x.stl-binary
    application/x-ply model/gltf+json model/gltf-binary model/vnd.collada+xml
    application/vnd.autodesk.fbx)
endif()
list(JOIN ORLESK_MIME_TYPES ";" ORLESK_DESKTOP_MIME_TYPES)
string(APPEND ORLESK_DESKTOP_MIME_TYPES ";")
configure_file(data/orlesk.desktop.in ${PROJECT_BINARY_DIR}/orlesk.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orlesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/orlesk-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME orlesk.xml)
foreach(size IN LISTS ORLESK_ICON_SIZES)
  install(FILES ${ORLESK_ICON_DIR}/orlesk-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME orlesk.png)
endforeach()
install(FILES data/orlesk.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orlesk)
install(FILES samples/cube.3ds samples/pyramid_and_cube.3ds samples/octahedron.asc
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orlesk/samples)
install(FILES README.md CHANGELOG.md data/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME orlesk)
set(CPACK_PACKAGE_VENDOR "orlesk maintainers")
set(CPACK_PACKAGE_CONTACT "${ORLESK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "software 3D rendering test bench")
set(CPACK_PACKAGE_DESCRIPTION
  "orlesk shows one triangle mesh from a 3DS or ASC model file turning about
an axis, drawn by its own rasterizers into a 32-bit frame buffer in
fourteen drawing modes: points, lines, flat and Gouraud shading,
environment, bump and texture mapping, with precomputed light and
environment maps.
.
A headless runner replays scripts of window messages and writes
screenshots and raw tables, a sheet draws every mode at one angle into a
PNG file, and a benchmark times whole frames of each mode.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORLESK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The label asks fontconfig for "sans", which is DejaVu Sans on Debian.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The open-file dialog when no model is named.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog")
include(CPack)
