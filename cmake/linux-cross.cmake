# Linux programs from one of Debian's cross compilers, linked against the
# target's C library (multiarch libc6:ARCH), run through qemu-user: ctest
# starts every program of the target through it, and no binfmt
# registration is assumed. Included by arm64.cmake and armhf.cmake, each of
# which names the target's Debian architecture.
include("${CMAKE_CURRENT_LIST_DIR}/linux-target.cmake")
daytest_linux_target(${DAYTEST_DEB_ARCH})
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DAYTEST_PROCESSOR})
find_program(CMAKE_CXX_COMPILER NAMES ${DAYTEST_CROSS_TRIPLE}-g++ REQUIRED)
# Multiarch: the target's libraries and packages (GoogleTest, libfaketime)
# under /usr/lib/TRIPLE.
set(CMAKE_LIBRARY_ARCHITECTURE ${DAYTEST_CROSS_TRIPLE})
find_program(DAYTEST_QEMU_PROGRAM ${DAYTEST_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${DAYTEST_QEMU_PROGRAM};-L;/usr/${DAYTEST_CROSS_TRIPLE}")
