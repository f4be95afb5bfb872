# libfaketime for threaded programs (DOSBox, wine), which runs their clocks
# from a chosen date. They are programs of the build machine, so it is the
# build machine's library, whatever the target: looked up in Debian's
# multiarch directory of the host, outside any cross toolchain's root.
find_file(
  FAKETIME_MT_LIBRARY libfaketimeMT.so.1
  PATHS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/faketime
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED
  DOC "libfaketime for threaded programs, preloaded into DOSBox and wine")
