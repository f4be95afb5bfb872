# The POSIX install's documents and the Debian package (CPack DEB). Manual
# pages and the changelog go in compressed with gzip -9n: no name and no
# time in the header, so that the same sources give the same bytes.
find_program(GZIP gzip REQUIRED)

set(DAYTEST_MAINTAINER "the daytest authors <daytest@example.org>"
    CACHE STRING "The Debian package's maintainer, with an address")

# daytest_gzip(SOURCE OUTPUT): OUTPUT, in the build tree, made from SOURCE.
function(daytest_gzip source output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${GZIP}" -9nc "${source}" > "${output}"
    DEPENDS "${source}"
    VERBATIM)
  get_filename_component(name "${output}" NAME)
  add_custom_target(gzip_${name} ALL DEPENDS "${output}")
endfunction()

# The date of the release is that of the last commit (SOURCE_DATE_EPOCH,
# which string(TIMESTAMP) honours), not that of the build.
string(TIMESTAMP DAYTEST_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
# The package's version has a Debian revision (-1), so its changelog is the
# Debian one by name.
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${CMAKE_BINARY_DIR}/changelog.Debian"
               @ONLY)
daytest_gzip("${CMAKE_BINARY_DIR}/changelog.Debian" "${CMAKE_BINARY_DIR}/changelog.Debian.gz")
# The upstream changelog, under the name Debian gives it, and the users'
# README, compressed as Debian keeps its documents.
daytest_gzip("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_BINARY_DIR}/changelog.gz")
daytest_gzip("${PROJECT_SOURCE_DIR}/README.md" "${CMAKE_BINARY_DIR}/README.md.gz")
# What only the Debian package carries: a component that a plain
# cmake --install leaves out, and CPack adds to everything else.
install(
  FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/changelog.Debian.gz"
        "${CMAKE_BINARY_DIR}/changelog.gz" "${CMAKE_BINARY_DIR}/README.md.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}"
  COMPONENT debian
  EXCLUDE_FROM_ALL)
install(
  FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
  RENAME daytest
  COMPONENT debian
  EXCLUDE_FROM_ALL)
# The build tree, for cmake/cpack-components.cmake (CPack passes on its
# CPACK_ variables alone).
set(CPACK_DAYTEST_BINARY_DIR "${CMAKE_BINARY_DIR}")

set(CPACK_PACKAGE_NAME daytest)
set(CPACK_PACKAGE_VENDOR "the daytest authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Test programs for scripts that run on certain days")
# The summary is the first line of the package's description; this is the
# rest.
# CPack starts each of its lines with the one space that Debian's format
# asks for.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "dayofmonth and dayofweek each take one number, compare it with today's
local day of the month (1 to 31) or day of the week (0 Sunday to 6
Saturday) and answer through the exit status alone: 1 when it is that
day, 0 otherwise. They print nothing, so they fit cron jobs and shell
scripts that must act only on certain days.")
set(CPACK_PACKAGE_CONTACT "${DAYTEST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DAYTEST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build (ARM) names its Debian architecture; the package is that
# architecture's, and dpkg-shlibdeps, told it through DEB_HOST_ARCH when
# cpack runs, reads the target's libraries.
if(DEFINED DAYTEST_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DAYTEST_DEB_ARCH})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The RPM packages carry the static programs, which need nothing of any RPM
# distribution's libraries: no Requires, and the licence and documents where
# those distributions keep them, in a component of the RPM's own.
install(
  FILES "${PROJECT_SOURCE_DIR}/LICENSE"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/licenses/daytest"
  COMPONENT rpm
  EXCLUDE_FROM_ALL)
install(
  FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}"
  COMPONENT rpm
  EXCLUDE_FROM_ALL)
set(CPACK_RPM_PACKAGE_LICENSE ISC)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_URL "https://example.org/daytest")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
# Directories that the distributions own, not this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/share/licenses)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE armv7hl)
else()
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/daytest/LICENSE"
                            "%doc /usr/share/doc/daytest/README.md" "%doc /usr/share/doc/daytest/CHANGELOG.md")
# The same bytes from the same commit: the build time and every file's time
# from SOURCE_DATE_EPOCH, a fixed build host, no build-id links, gzip at its
# best; and no post-install scripts of the build host's (they would strip
# and recompress what the build made).
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${DAYTEST_MAINTAINER}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none
%define _binary_payload w9.gzdio
%define __os_install_post %{nil}")
# Each generator its components: CPack reads this file once for each.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack-components.cmake")
set(CPACK_GENERATOR DEB)
include(CPack)
