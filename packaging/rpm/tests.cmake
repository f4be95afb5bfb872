# The RPM of one static target (tests/dist/CMakeLists.txt includes this for
# each): rpmlint with the project's configuration, its files, then
# installed into a throwaway rpm database, its programs run there on faked
# dates through qemu-user with libfaketime in qemu, on the processor it
# promises, removed (check.py).
set(name dist.rpm.${arch})
set(root "${CMAKE_CURRENT_BINARY_DIR}/rpm-root-${arch}")
find_program(RPMLINT rpmlint REQUIRED)
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})
# rpmlint checks the signature with the keys of the rpm database in HOME,
# which trusts the releaser's key (support.py's make_keys); the package's
# URL is the tests' base URL, a file: URL, which rpmlint warns of alone.
dist_test(${name}.rpmlint COMMAND "${RPMLINT}" -c "${CMAKE_CURRENT_LIST_DIR}/rpmlint.toml"
          -r "${PROJECT_SOURCE_DIR}/tests/dist/fixtures/file-url.rpmlintrc" "${package}" TIMEOUT 60
          ENVIRONMENT "HOME=${keys}/rpm" FIXTURES dist dist-keys PASS " 0 errors, 0 warnings")
dist_test(${name}.files PACKAGE PYTHON check.Files.test_files TIMEOUT 30 FIXTURES dist)
dist_test(${name}.changelog PACKAGE PYTHON check.Changelog.test_changelog TIMEOUT 30 FIXTURES dist)
# The changelog check, shown to fail on another history than the one the
# package carries, and the Requires check on an RPM that requires glibc
# (once, on the package of the build machine's processor).
if(target_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  dist_test(dist.rpm.changelog.fails_on_another_history PACKAGE PYTHON check.Changelog.test_fails_on_another_history
            TIMEOUT 30 FIXTURES dist)
  dist_test(dist.rpm.files.fails_on_requiring_glibc PACKAGE PYTHON check.Files.test_fails_on_requiring_glibc
            TIMEOUT 30 FIXTURES dist)
endif()
dist_test(${name}.install PACKAGE PYTHON check.Install.test_install TIMEOUT 30 ENVIRONMENT "TEST_ROOT=${root}"
          FIXTURES dist SETUP ${name}-root)
foreach(group dates zones)
  dist_test(${name}.${group} COMMAND bash "${posix}" ${group} "${root}/usr/bin" ROOT TIMEOUT 60
            ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}"
            FIXTURES dist ${name}-root)
endforeach()
dist_test(${name}.remove PACKAGE PYTHON check.Install.test_remove TIMEOUT 30 ENVIRONMENT "TEST_ROOT=${root}"
          FIXTURES dist CLEANUP ${name}-root)
