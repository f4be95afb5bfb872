# The tarball of one static target (tests/dist/CMakeLists.txt includes this
# for each): its files, and its programs on faked dates through qemu-user
# with the host's libfaketime in it (qemu-x86_64 for x86-64 too), on the
# processor it promises, and against date(1).
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})
dist_test(dist.tarball.${arch}.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION}
          FIXTURES dist)
dist_test(dist.tarball.${arch} COMMAND bash "${check}" run "${dist}" ${arch} ${PROJECT_VERSION}
          ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}"
          FIXTURES dist)
