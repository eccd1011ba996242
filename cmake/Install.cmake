# Where `cmake --install` puts things, the desktop integration, and the Debian packages (cpack).
# The game looks for its data in ../share/tellomi beside its binary, so the tree can move.

set(TELLOMI_APP_ID "com.brakvellgames.tellomi" CACHE STRING "Reverse-DNS id: desktop entry, icon, metadata, Android")
set(TELLOMI_HOMEPAGE "https://play.google.com/store/apps/details?id=${TELLOMI_APP_ID}"
    CACHE STRING "The game's web page, named in the AppStream metadata")
set(TELLOMI_SCREENSHOT_URL "https://brakvellgames.com/tellomi/screenshots"
    CACHE STRING "Web folder holding docs/screenshots/*.png for the AppStream metadata")

# Each release adds a "## [X.Y.Z] - YYYY-MM-DD" section to CHANGELOG.md; its date and first line
# go into the metadata, and a version without a section stops the configure.
file(READ ${CMAKE_SOURCE_DIR}/CHANGELOG.md TELLOMI_CHANGELOG)
string(REGEX MATCH "## \\[${PROJECT_VERSION}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n+- ([^\n]*)"
       _release "${TELLOMI_CHANGELOG}")
if(NOT _release)
  message(FATAL_ERROR "CHANGELOG.md has no \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" section with a first entry")
endif()
set(TELLOMI_RELEASE_DATE "${CMAKE_MATCH_1}")
set(TELLOMI_RELEASE_SUMMARY "${CMAKE_MATCH_2}")
string(REPLACE "&" "&amp;" TELLOMI_RELEASE_SUMMARY "${TELLOMI_RELEASE_SUMMARY}")
string(REPLACE "<" "&lt;" TELLOMI_RELEASE_SUMMARY "${TELLOMI_RELEASE_SUMMARY}")
string(REPLACE "`" "" TELLOMI_RELEASE_SUMMARY "${TELLOMI_RELEASE_SUMMARY}")

set(_pkg ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/tellomi.desktop.in ${_pkg}/${TELLOMI_APP_ID}.desktop @ONLY)
configure_file(packaging/tellomi.metainfo.xml.in ${_pkg}/${TELLOMI_APP_ID}.metainfo.xml @ONLY)

# ---- the game ----------------------------------------------------------------------------------

install(TARGETS tellomi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tellomi COMPONENT game
        PATTERN "README.md" EXCLUDE)
install(FILES LICENSE packaging/copyright CHANGELOG.md README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
install(FILES ${_pkg}/${TELLOMI_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${_pkg}/${TELLOMI_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES packaging/tellomi-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TELLOMI_APP_ID}.svg COMPONENT game)

# The icon's bitmaps are drawn from its SVG at build time (librsvg2-bin's rsvg-convert).
find_program(TELLOMI_RSVG_CONVERT rsvg-convert)
if(TELLOMI_RSVG_CONVERT)
  set(_icons)
  foreach(size 16 24 32 48 64 128 256 512)
    set(_png ${_pkg}/icons/${size}x${size}/${TELLOMI_APP_ID}.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg}/icons/${size}x${size}
      COMMAND ${TELLOMI_RSVG_CONVERT} --width=${size} --height=${size}
              --output=${_png} ${CMAKE_SOURCE_DIR}/packaging/tellomi-icon.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/tellomi-icon.svg
      COMMENT "Icon ${size}x${size}" VERBATIM)
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT game)
    list(APPEND _icons ${_png})
  endforeach()
  add_custom_target(tellomi_icons ALL DEPENDS ${_icons})
else()
  message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): only the SVG icon is installed")
endif()

# ---- the cloud-save server ---------------------------------------------------------------------

set(TELLOMI_COMPONENTS game)
if(TARGET tellomi-cloud)
  list(APPEND TELLOMI_COMPONENTS server)
  set(TELLOMI_SERVER_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tellomi-cloud)
  install(TARGETS tellomi-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES LICENSE packaging/copyright DESTINATION ${TELLOMI_SERVER_DOCDIR} COMPONENT server)
  if(EXISTS ${CMAKE_SOURCE_DIR}/docs/cloud.md)
    install(FILES docs/cloud.md DESTINATION ${TELLOMI_SERVER_DOCDIR} COMPONENT server)
  endif()
  # The unit names the binary by its final path, known only at install time: cpack installs
  # under /usr while a plain `cmake --install` may use any prefix.
  install(CODE "
    set(TELLOMI_SERVER_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tellomi-cloud>\")
    configure_file(\"${CMAKE_SOURCE_DIR}/packaging/tellomi-cloud.service.in\"
                   \"${_pkg}/tellomi-cloud.service\" @ONLY)
    file(INSTALL \"${_pkg}/tellomi-cloud.service\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    " COMPONENT server)
endif()

# ---- Debian packages ---------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME tellomi)
set(CPACK_PACKAGE_VENDOR "Brakvell Games")
set(CPACK_PACKAGE_CONTACT "Brakvell Games <support@brakvellgames.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TELLOMI_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${TELLOMI_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Library dependencies come from what the binaries link (dpkg-shlibdeps); the fonts the text
# renderer opens by path, and the libraries the game opens at first use (the SVG renderer with
# cairo, libcurl), are named by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tellomi)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "fonts-comfortaa, fonts-dejavu-core, fonts-wqy-microhei, librsvg2-2, libcairo2, libcurl4")
# Each package's description starts with its own summary line; CPack's one summary would
# otherwise go on top of both.
set(CPACK_DEBIAN_GAME_DESCRIPTION
  "one-finger physics puzzle: rescue stick figures with a rope
Stick figures wait in a burning house. Drag the rope's head around the pegs to the rescue \
point, let go inside its zone, then hold the release button and the figures slide down the \
rope to safety, past saws, lasers and bombs.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tellomi-cloud)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
  "cloud-save server for Tellomi
Keeps players' Tellomi progress so that it follows them from device to device. Runs as the \
systemd service tellomi-cloud.")
include(CPack)

# ---- checks ------------------------------------------------------------------------------------

if(TELLOMI_BUILD_TESTS)
  find_program(TELLOMI_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(TELLOMI_APPSTREAMCLI appstreamcli)
  if(TELLOMI_DESKTOP_FILE_VALIDATE)
    add_test(NAME packaging_desktop_entry_valid
             COMMAND ${TELLOMI_DESKTOP_FILE_VALIDATE} ${_pkg}/${TELLOMI_APP_ID}.desktop)
  endif()
  if(TELLOMI_APPSTREAMCLI)
    add_test(NAME packaging_metainfo_valid
             COMMAND ${TELLOMI_APPSTREAMCLI} validate --no-net --strict --explain
                     ${_pkg}/${TELLOMI_APP_ID}.metainfo.xml)
  endif()
  add_test(NAME packaging_deb_installs_and_starts
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-package.sh ${CMAKE_BINARY_DIR}
                   ${PROJECT_VERSION} ${TELLOMI_APP_ID} "$<IF:$<TARGET_EXISTS:tellomi-cloud>,yes,no>")
  set_tests_properties(packaging_deb_installs_and_starts PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TELLOMI_SILENT_AUDIO=1"
    TIMEOUT 280)
endif()
