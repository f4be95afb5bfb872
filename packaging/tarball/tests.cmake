# The tarball of one target (tests/dist/CMakeLists.txt includes this for
# each): its files, and its programs on faked dates and against date(1)
# (check.py), by the launcher of its row (daytest_launcher): static
# programs, and those linked against glibc of an architecture that Debian
# has no archive of (riscv64, with the cross compiler's C library), through
# qemu-user with the host's libfaketime in it (qemu-x86_64 for x86-64 too),
# on the processor it promises; the check of its files shown to fail on the
# tarball without its licence and with a program not stripped (once, on the
# host processor's).
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})
daytest_launcher(target launcher)
dist_test(dist.tarball.${arch}.files PACKAGE PYTHON check.Tarball.test_files TIMEOUT 30 FIXTURES dist)
if(target_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  dist_test(dist.tarball.files.fails_without_licence PACKAGE PYTHON check.Tarball.test_fails_without_licence
            TIMEOUT 30 FIXTURES dist)
  dist_test(dist.tarball.files.fails_unstripped PACKAGE PYTHON check.Tarball.test_fails_unstripped TIMEOUT 30
            FIXTURES dist)
endif()
dist_test(dist.tarball.${arch} PACKAGE PYTHON check.Tarball.test_run ROOT TIMEOUT 60
          ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/${launcher}" "QEMU=${qemu}" FIXTURES dist)
