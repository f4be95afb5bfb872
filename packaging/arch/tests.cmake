# The Arch Linux package's tests, included from tests/dist/CMakeLists.txt
# (dist_test, dist, launchers, faketime): its files; pacman -U into a
# throwaway root, its static programs run there on faked dates through
# qemu-user with the host's libfaketime in qemu, as the RPM's are; pacman -R;
# and two builds by build.sh to the same bytes. Each check is shown to fail
# on a package or root made to fail it.
find_program(MAKEPKG makepkg REQUIRED)
find_program(PACMAN pacman REQUIRED)
find_program(BSDTAR bsdtar REQUIRED)
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})

set(arch_root "${CMAKE_CURRENT_BINARY_DIR}/arch-root")
dist_test(dist.arch.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
dist_test(dist.arch.install COMMAND bash "${check}" install "${dist}" ${arch} ${PROJECT_VERSION} "${arch_root}" FIXTURES dist
          SETUP dist.arch-root)
foreach(group dates zones)
  dist_test(dist.arch.${group} COMMAND bash "${posix}" ${group} "${arch_root}/usr/bin"
            ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}"
            FIXTURES dist dist.arch-root)
endforeach()
dist_test(dist.arch.remove COMMAND bash "${check}" remove "${dist}" ${arch} ${PROJECT_VERSION} "${arch_root}" FIXTURES dist
          CLEANUP dist.arch-root)
# The second build at another path, as another user, with another host
# name, umask, zone and locale, and packages in the host's pacman database.
dist_test(dist.arch.reproducible COMMAND bash "${check}" reproducible "${dist}" ${arch} ${PROJECT_VERSION} "${PROJECT_SOURCE_DIR}"
          FIXTURES dist)

# test|guard|message: dist.arch.fails_on_TEST, in which check.sh fails-on
# GUARD prints the message.
foreach(guard "extra_file|extra_file|files are not files.txt's: > usr/share/doc/daytest/extra"
              "missing_file|missing_file|files are not files.txt's: < usr/share/licenses/daytest/LICENSE"
              "metadata|metadata|pacman's metadata in the package: .BUILDINFO .INSTALL .MTREE .PKGINFO"
              "mode|mode|modes or owners: -rw------- root root usr/share/licenses/daytest/LICENSE"
              "build_path|build_path|the build path /[^ ]* in ./usr/share/doc/daytest/README.md"
              "other_program|other_program|usr/bin/dayofweek is not the x86-64 tarball's"
              "arch|arch|the package's architecture: any" "license|license|the package's licence: MIT"
              "depends|depends|the package depends on glibc"
              "unmet_dependency|depends|pacman -U: .*could not satisfy dependencies"
              "altered|altered|pacman -Qkk: .*README.md \\(Size mismatch\\)"
              "missing_page|no_manual|usr/share/man/man1/dayofmonth.1.gz not installed"
              "no_manual|no_manual|man -w dayofmonth: 'No manual entry"
              "left_file|left_file|files left after removal: ./usr/share/doc/daytest/notes"
              "left_directory|left_directory|directories left after removal: share"
              "not_installed|not_installed|pacman -R: .*target not found: daytest"
              "other_bytes|other_bytes|a second build gave other bytes for daytest-"
              "itself|itself|a build compared with itself")
  string(REPLACE "|" ";" guard "${guard}")
  list(GET guard 0 test)
  list(GET guard 1 name)
  list(GET guard 2 message)
  dist_test(dist.arch.fails_on_${test} COMMAND bash "${check}" fails-on "${dist}" ${arch} ${PROJECT_VERSION} ${name} FIXTURES dist
            PASS "FAIL: .*${message}")
endforeach()
