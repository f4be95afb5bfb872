# Windows console programs, cross-built with mingw-w64 (Debian's
# g++-mingw-w64-x86-64 or g++-mingw-w64-i686, as the target's triple says).
include("${CMAKE_CURRENT_LIST_DIR}/target.cmake")
set(CMAKE_SYSTEM_NAME Windows)
set(triple ${DAYTEST_TARGET_TRIPLE})
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Link the GCC and C++ support libraries into the program: one .exe that
# needs only what every Windows has (KERNEL32 and msvcrt).
# No link time in the PE header: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s -Wl,--no-insert-timestamp")
