# The RPM of one static target (tests/dist/CMakeLists.txt includes this for
# each): rpmlint with the project's configuration, its files, then
# installed into a throwaway rpm database, its programs run there on faked
# dates through qemu-user with libfaketime in qemu, on the processor it
# promises, removed.
set(name dist.rpm.${arch})
set(root "${CMAKE_CURRENT_BINARY_DIR}/rpm-root-${arch}")
find_program(RPMLINT rpmlint REQUIRED)
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})
# rpmlint checks the signature with the keys of the rpm database in HOME,
# which trusts the releaser's key (tests/dist/repos.sh keys).
dist_test(${name}.rpmlint COMMAND "${RPMLINT}" -c "${CMAKE_CURRENT_LIST_DIR}/rpmlint.toml"
                                  "${package}" ENVIRONMENT "HOME=${keys}/rpm" FIXTURES dist dist-keys
          PASS " 0 errors, 0 warnings")
dist_test(${name}.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
dist_test(${name}.changelog COMMAND bash "${check}" changelog "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
# The changelog check, shown to fail on another history than the one the
# package carries.
if(arch STREQUAL "x86_64")
  dist_test(dist.rpm.changelog.fails_on_another_history
            COMMAND bash "${check}" changelog "${dist}" ${arch} ${PROJECT_VERSION}
                    "${PROJECT_SOURCE_DIR}/tests/dist/fixtures/CHANGELOG-other.md"
            FIXTURES dist PASS "FAIL: the RPM's %changelog entries, .* are not CHANGELOG.md's")
endif()
dist_test(${name}.install COMMAND bash "${check}" install "${dist}" ${arch} ${PROJECT_VERSION} "${root}"
          FIXTURES dist SETUP ${name}-root)
foreach(group dates zones)
  dist_test(${name}.${group} COMMAND bash "${posix}" ${group} "${root}/usr/bin"
            ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}"
            FIXTURES dist ${name}-root)
endforeach()
dist_test(${name}.remove COMMAND bash "${check}" remove "${dist}" ${arch} ${PROJECT_VERSION} "${root}"
          FIXTURES dist CLEANUP ${name}-root)
