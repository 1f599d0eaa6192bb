# Where `cmake --install` puts Quorvane on Linux, and the Debian package built
# from those same rules. Everything is named after the application id so the
# desktop finds the entry, the icon and the metainfo from the running window's
# id alone.
include(GNUInstallDirs)

# QUORVANE_APP_ID comes from the top-level CMakeLists.txt.

install(TARGETS quorvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/${QUORVANE_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/${QUORVANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon set is named by its Apple-style sizes; the hicolor theme wants one
# folder per pixel size, so the 2x rendering of 128 is the 256 pixel icon.
set(hicolor_dir "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(size_and_file IN ITEMS "32x32|32x32.png" "64x64|64x64.png" "128x128|128x128.png"
                               "256x256|128x128@2x.png")
  string(REPLACE "|" ";" size_and_file "${size_and_file}")
  list(GET size_and_file 0 size)
  list(GET size_and_file 1 file)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${file}"
          DESTINATION "${hicolor_dir}/${size}/apps" RENAME "${QUORVANE_APP_ID}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/icon.svg"
        DESTINATION "${hicolor_dir}/scalable/apps" RENAME "${QUORVANE_APP_ID}.svg")

# The licence, written once in LICENSE, also goes out in the form Debian
# expects beside every package's files: a machine-readable copyright file in
# /usr/share/doc/quorvane. The metainfo names the same licence; the packaging
# tests keep the two in step.
set(QUORVANE_LICENSE "MIT")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" license_holders "${copyright_line}")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license_text)
# The text below the title and the copyright line, one space in, with "."
# standing for an empty line, as the format wants.
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/debian/copyright" CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quorvane

Files: *
Copyright: @license_holders@
License: @QUORVANE_LICENSE@

License: @QUORVANE_LICENSE@
 @license_text@
" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/debian/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Debian package. Runtime dependencies are read off the binary by
# dpkg-shlibdeps, so they follow whatever GTK and WebKitGTK we link against.
set(QUORVANE_PACKAGE_MAINTAINER "Quorvane developers" CACHE STRING
    "Maintainer field of the Debian package (name <address>)")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "battery health viewer for Apple analytics logs")
# Line breaks are kept: dpkg shows the long description as written.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane shows the state of a device's battery from the analytics logs that
iPhones, iPads and Macs write about once a day: health, capacity, charge
cycles, habits and trends. It reads the logs locally and never sends
anything anywhere.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
