# The Debian package, by CPack DEB: the programs and pages of the POSIX
# install, and what only it carries (a component that a plain cmake
# --install leaves out): its copyright, the upstream changelog, the README,
# compressed as Debian keeps its documents, and the lintian overrides; its
# Debian changelog, CHANGELOG.md's history in Debian's form, is build.sh's.
# dpkg-shlibdeps, told the architecture through DEB_HOST_ARCH when cpack
# runs, reads that architecture's libraries; where Debian has none of them
# (the row's debian is -), libc-depends.cmake reads the programs instead.
include("${PROJECT_SOURCE_DIR}/cmake/gzip.cmake")

daytest_gzip("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_BINARY_DIR}/changelog.gz")
daytest_gzip("${PROJECT_SOURCE_DIR}/README.md" "${CMAKE_BINARY_DIR}/README.md.gz")
install(
  FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" "${CMAKE_BINARY_DIR}/changelog.gz"
        "${CMAKE_BINARY_DIR}/README.md.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}"
  COMPONENT debian
  EXCLUDE_FROM_ALL)
# The lintian overrides, with those of static programs for a static build.
file(READ "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" overrides)
if(DAYTEST_STATIC)
  file(READ "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-static" static_overrides)
  string(APPEND overrides "${static_overrides}")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/lintian-overrides" "${overrides}")
install(
  FILES "${CMAKE_BINARY_DIR}/lintian-overrides"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
  RENAME daytest
  COMPONENT debian
  EXCLUDE_FROM_ALL)

# CPack starts each line of the description with the one space that
# Debian's format asks for.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${DAYTEST_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DAYTEST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(DAYTEST_TARGET_DEBIAN STREQUAL "-" AND NOT DAYTEST_STATIC)
  set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/libc-depends.cmake")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
