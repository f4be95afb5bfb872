# The Arch Linux package's tests, included from tests/dist/CMakeLists.txt
# (dist_test, dist, launchers, faketime): its files; pacman -U into a
# throwaway root, its static programs run there on faked dates through
# qemu-user with the host's libfaketime in qemu, as the RPM's are; pacman -R;
# and two builds by build.sh to the same bytes (check.py). Each check is
# shown to fail on a package or root made to fail it.
find_program(MAKEPKG makepkg REQUIRED)
find_program(PACMAN pacman REQUIRED)
find_program(BSDTAR bsdtar REQUIRED)
daytest_qemu(target qemu ${kind}:${arch})
string(JOIN " " qemu ${qemu})

set(arch_root "${CMAKE_CURRENT_BINARY_DIR}/arch-root")
dist_test(dist.arch.files PACKAGE PYTHON check.Arch.test_files TIMEOUT 30 FIXTURES dist)
dist_test(dist.arch.install PACKAGE PYTHON check.Arch.test_install ROOT TIMEOUT 30 ENVIRONMENT "TEST_ROOT=${arch_root}"
          FIXTURES dist SETUP dist.arch-root)
foreach(group dates zones)
  dist_test(dist.arch.${group} COMMAND bash "${posix}" ${group} "${arch_root}/usr/bin" ROOT TIMEOUT 60
            ENVIRONMENT ${faketime} "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}"
            FIXTURES dist dist.arch-root)
endforeach()
dist_test(dist.arch.remove PACKAGE PYTHON check.Arch.test_remove ROOT TIMEOUT 30 ENVIRONMENT "TEST_ROOT=${arch_root}"
          FIXTURES dist CLEANUP dist.arch-root)
# The second build at another path, as another user, with another host
# name, umask, zone and locale, and packages in the host's pacman database.
dist_test(dist.arch.reproducible PACKAGE PYTHON check.Arch.test_reproducible ROOT TIMEOUT 60 FIXTURES dist)
dist_test(dist.arch.guards PACKAGE PYTHON check.Arch.test_guards ROOT TIMEOUT 60 FIXTURES dist)
