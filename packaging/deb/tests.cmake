# The Debian package of one target (tests/dist/CMakeLists.txt includes this
# for each; arch and target_* are its row's): lintian, its files, then
# installed into a throwaway dpkg root, run there and removed. The host's
# programs run on faked dates; another architecture's through qemu-user,
# with the target's C library, against date(1).
set(name dist.deb.${arch})
set(root "${CMAKE_CURRENT_BINARY_DIR}/dpkg-root-${arch}")
dist_test(${name}.lintian COMMAND "${LINTIAN}" --fail-on error,warning "${package}"
          FIXTURES dist)
dist_test(${name}.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
dist_test(${name}.changelog COMMAND bash "${check}" changelog "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
dist_test(${name}.install COMMAND bash "${check}" install "${dist}" ${arch} ${PROJECT_VERSION} "${root}"
          FIXTURES dist SETUP ${name}-root)
if(target_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  # The changelog check, shown to fail on another history than the one the
  # package carries.
  dist_test(dist.deb.changelog.fails_on_another_history
            COMMAND bash "${check}" changelog "${dist}" ${arch} ${PROJECT_VERSION}
                    "${PROJECT_SOURCE_DIR}/tests/dist/fixtures/CHANGELOG-other.md"
            FIXTURES dist PASS "FAIL: the Debian changelog's entries, .* are not CHANGELOG.md's")
  set(group dates)
  set(environment ${faketime} "LAUNCHER=${launchers}/faketime.sh")
else()
  set(group clock)
  find_program(QEMU_${target_PROCESSOR} qemu-${target_PROCESSOR} REQUIRED)
  set(environment "LAUNCHER=${launchers}/qemu-target.sh"
                  "QEMU=${QEMU_${target_PROCESSOR}} -L /usr/${target_TRIPLE}")
endif()
dist_test(${name}.${group} COMMAND bash "${posix}" ${group} "${root}/usr/bin" ENVIRONMENT ${environment}
          FIXTURES dist ${name}-root)
dist_test(${name}.remove COMMAND bash "${check}" remove "${dist}" ${arch} ${PROJECT_VERSION} "${root}"
          FIXTURES dist CLEANUP ${name}-root)
