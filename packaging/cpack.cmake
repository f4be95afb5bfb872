# The packages that CPack makes from a POSIX build's install: the Debian
# package (packaging/deb) and the RPM (packaging/rpm), each kind's settings
# in its folder. Their build.sh runs cpack with the architecture that
# targets.txt gives the package.
#
# The maintainer and the address of the releases are the release's
# settings (packaging/release.sh), which with_packaging (packaging/lib.sh)
# gives the build: a package names no other.
set(DAYTEST_MAINTAINER "" CACHE STRING "The packages' maintainer, Name <address> (DAYTEST_MAINTAINER)")
set(DAYTEST_URL "" CACHE STRING "The address of the releases (DAYTEST_BASE_URL)")
if(NOT DAYTEST_MAINTAINER OR NOT DAYTEST_URL)
  message(FATAL_ERROR "DAYTEST_PACKAGING: no DAYTEST_MAINTAINER or DAYTEST_URL, which packaging/lib.sh's with_packaging "
                      "gives from the release's settings")
endif()

# The build tree, for cpack-components.cmake (CPack passes on its CPACK_
# variables alone).
set(CPACK_DAYTEST_BINARY_DIR "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGE_NAME daytest)
set(CPACK_PACKAGE_VENDOR "the daytest authors")
set(CPACK_PACKAGE_CONTACT "${DAYTEST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Test programs for scripts that run on certain days")
# The summary is the first line of the package's description; this is the
# rest.
set(DAYTEST_DESCRIPTION
    "dayofmonth and dayofweek each take one number, compare it with today's
local day of the month (1 to 31) or day of the week (0 Sunday to 6
Saturday) and answer through the exit status alone: 1 when it is that
day, 0 otherwise. They print nothing, so they fit cron jobs and shell
scripts that must act only on certain days.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include("${CMAKE_CURRENT_LIST_DIR}/deb/package.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/rpm/package.cmake")

# Each generator its components: CPack reads this file once for each.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack-components.cmake")
set(CPACK_GENERATOR DEB)
include(CPack)
