# The Debian package of one target (tests/dist/CMakeLists.txt includes this
# for each; arch and target_* are its row's): lintian, its files, then
# installed into a throwaway dpkg root, its programs' machine type checked
# against the processor it promises, run there and removed (check.py), by
# the launcher of its row (daytest_launcher): the host's programs linked
# against the C library on faked dates; another architecture's through
# qemu-user, with the target's C library, against date(1); static programs,
# and those of an architecture that Debian has no archive of (riscv64, with
# the cross compiler's C library), through qemu-user with the host's
# libfaketime in qemu, on faked dates; each on the processor the package
# promises.
set(name dist.deb.${arch})
set(root "${CMAKE_CURRENT_BINARY_DIR}/dpkg-root-${arch}")
set(deb_environment "TEST_LIBC=${target_LIBC}" "TEST_ROOT=${root}")
dist_test(${name}.lintian COMMAND "${LINTIAN}" --fail-on error,warning "${package}" TIMEOUT 30 FIXTURES dist)
dist_test(${name}.files PACKAGE PYTHON check.Files.test_files TIMEOUT 30 ENVIRONMENT ${deb_environment}
          FIXTURES dist)
dist_test(${name}.changelog PACKAGE PYTHON check.Changelog.test_changelog TIMEOUT 30 FIXTURES dist)
# The changelog check, shown to fail on another history than the one the
# package carries (once, on the package of the build machine's processor).
if(target_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  dist_test(dist.deb.changelog.fails_on_another_history PACKAGE PYTHON check.Changelog.test_fails_on_another_history
            TIMEOUT 30 FIXTURES dist)
endif()
# Its Depends, shown to fail as those of the other C library's programs.
if(target_LIBC STREQUAL "glibc")
  set(other static)
else()
  set(other glibc)
endif()
dist_test(${name}.files.fails_as_${other} PACKAGE PYTHON check.Files.test_fails_as_other_libc TIMEOUT 30
          ENVIRONMENT ${deb_environment} FIXTURES dist)
# And on a later glibc than the programs need: on the package whose Depends
# is read from its programs, with no symbols file to give it (the row's
# debian is -: packaging/deb/libc-depends.cmake).
if(target_LIBC STREQUAL "glibc" AND target_DEBIAN STREQUAL "-")
  dist_test(${name}.files.fails_on_a_later_glibc PACKAGE PYTHON check.Files.test_fails_on_a_later_glibc TIMEOUT 30
            ENVIRONMENT ${deb_environment} FIXTURES dist)
endif()
dist_test(${name}.install PACKAGE PYTHON check.Install.test_install TIMEOUT 30 ENVIRONMENT ${deb_environment}
          FIXTURES dist SETUP ${name}-root)
daytest_target_cpu(target deb:${arch} cpu)
if(NOT cpu)
  set(cpu -)
endif()
dist_test(${name}.machine COMMAND bash "${PROJECT_SOURCE_DIR}/tests/e2e/checks/machine.sh" posix
                                  ${target_PROCESSOR} ${cpu} "${root}/usr/bin/dayofmonth" "${root}/usr/bin/dayofweek"
          TIMEOUT 30 FIXTURES dist ${name}-root)
daytest_qemu(target qemu deb:${arch})
string(JOIN " " qemu ${qemu})
daytest_launcher(target launcher)
if(launcher STREQUAL "faketime.sh")
  set(groups dates)
  set(environment ${faketime} "LAUNCHER=${launchers}/faketime.sh")
elseif(launcher STREQUAL "qemu-target.sh")
  set(groups clock)
  set(environment "LAUNCHER=${launchers}/qemu-target.sh" "QEMU=${qemu}")
else()
  set(groups dates input zones)
  set(environment ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}")
endif()
foreach(group IN LISTS groups)
  dist_test(${name}.${group} COMMAND bash "${posix}" ${group} "${root}/usr/bin" ROOT TIMEOUT 60
            ENVIRONMENT ${environment} FIXTURES dist ${name}-root)
endforeach()
dist_test(${name}.remove PACKAGE PYTHON check.Install.test_remove TIMEOUT 30 ENVIRONMENT ${deb_environment}
          FIXTURES dist CLEANUP ${name}-root)
