# The RPM, by CPack RPM: the static programs, which need nothing of any RPM
# distribution's libraries, so no Requires; the licence and documents where
# those distributions keep them, in a component of the RPM's own, marked as
# licence and documents.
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
set(CPACK_RPM_PACKAGE_URL "${DAYTEST_URL}")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${DAYTEST_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
# Directories that the distributions own, not this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/share/licenses)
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
