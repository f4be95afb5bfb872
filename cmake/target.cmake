# Included first by every toolchain file: the row of targets.txt that the
# preset names in DAYTEST_TARGET, as DAYTEST_TARGET_PROCESSOR, _TRIPLE and
# the rest (cmake/targets.cmake). CMake reads a toolchain file again for
# each check it compiles, and hands on DAYTEST_TARGET for it. Safe to
# include more than once.
if(NOT DAYTEST_TARGET)
  message(FATAL_ERROR "No DAYTEST_TARGET: configure with a preset, or give a row of targets.txt")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/targets.cmake")
daytest_target(${DAYTEST_TARGET} DAYTEST_TARGET)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAYTEST_TARGET)
list(REMOVE_DUPLICATES CMAKE_TRY_COMPILE_PLATFORM_VARIABLES)
set(CMAKE_SYSTEM_PROCESSOR ${DAYTEST_TARGET_PROCESSOR})
