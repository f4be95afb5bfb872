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
find_program(DAYTEST_QEMU_PROGRAM qemu-${CMAKE_SYSTEM_PROCESSOR} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${DAYTEST_QEMU_PROGRAM};-L;/usr/${triple}")
