# Windows console programs, cross-built with mingw-w64: for x86-64 by
# itself, for 32-bit x86 from windows-x86.cmake, which names the processor
# first.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT DEFINED DAYTEST_WINDOWS_PROCESSOR)
  set(DAYTEST_WINDOWS_PROCESSOR x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${DAYTEST_WINDOWS_PROCESSOR})

set(triple ${DAYTEST_WINDOWS_PROCESSOR}-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Link the GCC and C++ support libraries into the program: one .exe that
# needs only what every Windows has (KERNEL32 and msvcrt).
# No link time in the PE header: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s -Wl,--no-insert-timestamp")
