# Read by cpack for each generator: what goes into its package beside what a
# plain cmake --install installs (ALL): the Debian package's copyright,
# changelogs and lintian override, or the RPM's licence and documents.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(extra debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(extra rpm)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_DAYTEST_BINARY_DIR};daytest;ALL;/"
                                 "${CPACK_DAYTEST_BINARY_DIR};daytest;${extra};/")
