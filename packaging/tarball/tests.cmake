# The tarball of one static target (tests/dist/CMakeLists.txt includes this
# for each): its files, and its programs on faked dates through qemu-user
# with the host's libfaketime in it (qemu-x86_64 for x86-64 too), on the
# processor it promises, and against date(1) (check.py); the file list's
# check shown to fail on the tarball without its licence (once, on the host
# processor's).
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})
dist_test(dist.tarball.${arch}.files PACKAGE PYTHON check.Tarball.test_files TIMEOUT 30 FIXTURES dist)
if(target_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  dist_test(dist.tarball.files.fails_without_licence PACKAGE PYTHON check.Tarball.test_fails_without_licence
            TIMEOUT 30 FIXTURES dist)
endif()
dist_test(dist.tarball.${arch} PACKAGE PYTHON check.Tarball.test_run ROOT TIMEOUT 60
          ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}" FIXTURES dist)
