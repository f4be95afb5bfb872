# Read by cpack, once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS),
# for a row with no archive of its architecture in Debian (its debian is -:
# riscv64), where dpkg-shlibdeps finds no libc6 of the architecture and so no
# symbols file to read the versions from. The Depends is then the one that
# such a symbols file gives: libc6 (>= V), V the newest GLIBC_V of the
# symbol versions that the programs need, since each names the glibc
# release that brought it, and Debian's libc6 carries glibc's version. That
# the programs need no library but the C library is the row's linkage check;
# programs that need no GLIBC_ version at all would leave V empty, which
# dpkg-deb refuses when build.sh makes the package again.
set(newest "")
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND readelf --wide --version-info "${program}" OUTPUT_VARIABLE said)
  string(REGEX MATCHALL "Name: GLIBC_[0-9]+(\\.[0-9]+)+" versions "${said}")
  foreach(version IN LISTS versions)
    string(REGEX REPLACE "^Name: GLIBC_" "" version "${version}")
    if(NOT newest OR version VERSION_GREATER newest)
      set(newest "${version}")
    endif()
  endforeach()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
