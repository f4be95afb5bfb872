# Linux programs from one of Debian's cross compilers, linked against the
# target's C library (multiarch libc6:ARCH), run through qemu-user: ctest
# starts every program of the target through it, and no binfmt
# registration is assumed.
include("${CMAKE_CURRENT_LIST_DIR}/target.cmake")
set(CMAKE_SYSTEM_NAME Linux)
set(triple ${DAYTEST_TARGET_TRIPLE})
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)
# Multiarch: the target's libraries and packages (GoogleTest, libfaketime)
# under /usr/lib/TRIPLE.
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
include("${CMAKE_CURRENT_LIST_DIR}/qemu.cmake")
daytest_qemu(DAYTEST_TARGET CMAKE_CROSSCOMPILING_EMULATOR)
