# The build machine's libfaketime, for the programs of the build machine
# whatever the target: looked up in Debian's multiarch directory of the
# host, outside any cross toolchain's root.
set(faketime_directory /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/faketime)
# For threaded programs (DOSBox, wine), whose clocks it runs from a chosen
# date.
find_file(
  FAKETIME_MT_LIBRARY libfaketimeMT.so.1
  PATHS ${faketime_directory}
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED
  DOC "libfaketime for threaded programs, preloaded into DOSBox and wine")
# For qemu-user, which reads the clock for the static programs it runs, and
# for those that it gives no vDSO (riscv64's).
find_file(
  FAKETIME_HOST_LIBRARY libfaketime.so.1
  PATHS ${faketime_directory}
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED
  DOC "the host's libfaketime, preloaded into qemu-user")
