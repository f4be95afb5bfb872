# The Debian package of one target (tests/dist/CMakeLists.txt includes this
# for each; arch and target_* are its row's): lintian, its files, then
# installed into a throwaway dpkg root, its programs' machine type checked
# against the processor it promises, run there and removed. The host's
# programs linked against the C library run on faked dates; another
# architecture's through qemu-user, with the target's C library, against
# date(1); static programs through qemu-user with the host's libfaketime in
# qemu, on faked dates, on the processor the package promises.
set(name dist.deb.${arch})
set(root "${CMAKE_CURRENT_BINARY_DIR}/dpkg-root-${arch}")
dist_test(${name}.lintian COMMAND "${LINTIAN}" --fail-on error,warning "${package}"
          FIXTURES dist)
dist_test(${name}.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} ${target_LIBC}
          FIXTURES dist)
dist_test(${name}.changelog COMMAND bash "${check}" changelog "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
# The changelog check, shown to fail on another history than the one the
# package carries (once, on the package of the build machine's processor).
if(target_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  dist_test(dist.deb.changelog.fails_on_another_history
            COMMAND bash "${check}" changelog "${dist}" ${arch} ${PROJECT_VERSION}
                    "${PROJECT_SOURCE_DIR}/tests/dist/fixtures/CHANGELOG-other.md"
            FIXTURES dist PASS "FAIL: the Debian changelog's entries, .* are not CHANGELOG.md's")
endif()
# Its Depends, shown to fail as those of the other C library's programs.
if(target_LIBC STREQUAL "glibc")
  dist_test(${name}.files.fails_as_static COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} musl
            FIXTURES dist PASS "FAIL: Depends of static programs: 'libc6 \\(>= ")
else()
  dist_test(${name}.files.fails_as_glibc COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} glibc
            FIXTURES dist PASS "FAIL: Depends from shlibdeps: ''")
endif()
dist_test(${name}.install COMMAND bash "${check}" install "${dist}" ${arch} ${PROJECT_VERSION} "${root}"
          FIXTURES dist SETUP ${name}-root)
daytest_target_cpu(target deb:${arch} cpu)
if(NOT cpu)
  set(cpu -)
endif()
dist_test(${name}.machine COMMAND bash "${PROJECT_SOURCE_DIR}/tests/e2e/checks/machine.sh" posix
                                  ${target_PROCESSOR} ${cpu} "${root}/usr/bin/dayofmonth" "${root}/usr/bin/dayofweek"
          FIXTURES dist ${name}-root)
daytest_qemu(target qemu deb:${arch})
string(JOIN " " qemu ${qemu})
if(NOT qemu)
  set(groups dates)
  set(environment ${faketime} "LAUNCHER=${launchers}/faketime.sh")
elseif(target_LIBC STREQUAL "glibc")
  set(groups clock)
  set(environment "LAUNCHER=${launchers}/qemu-target.sh" "QEMU=${qemu}")
else()
  set(groups dates input zones)
  set(environment ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}")
endif()
foreach(group IN LISTS groups)
  dist_test(${name}.${group} COMMAND bash "${posix}" ${group} "${root}/usr/bin" ENVIRONMENT ${environment}
            FIXTURES dist ${name}-root)
endforeach()
dist_test(${name}.remove COMMAND bash "${check}" remove "${dist}" ${arch} ${PROJECT_VERSION} "${root}"
          FIXTURES dist CLEANUP ${name}-root)
