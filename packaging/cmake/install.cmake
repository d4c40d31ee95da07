# What `cmake --install` puts beside bin/kelvra so desktops find the program, and the .deb that
# carries the same files (`make deb`).

include(GNUInstallDirs)

set(KELVRA_APP_ID "app.kelvra.Kelvra")
set(packaging "${CMAKE_SOURCE_DIR}/packaging")

install(FILES "${packaging}/${KELVRA_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${packaging}/${KELVRA_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(n 16 24 32 48 64 128 256 512)
  install(FILES "${packaging}/icons/${n}x${n}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps"
          RENAME "${KELVRA_APP_ID}.png")
endforeach()
install(FILES "${packaging}/icons/128x128@2x.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128@2/apps"
        RENAME "${KELVRA_APP_ID}.png")
install(FILES "${packaging}/icons/kelvra.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${KELVRA_APP_ID}.svg")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kelvra")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "focus timer and task list for the day")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvra keeps the day's tasks, each planned as a number of pomodoro rounds, runs a work and break timer against the chosen task, and plays looping ambient sounds.")
set(CPACK_PACKAGE_CONTACT "The Kelvra developers")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Kelvra developers")
# The libraries come from the binary itself (dpkg-shlibdeps); what it loads only at run time
# has to be named: GStreamer's plug-ins decode and play the AAC cues and ambient sounds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
include(CPack)
