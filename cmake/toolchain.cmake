# The presets' toolchain file (CMakePresets.json), one for every row of
# targets.txt: the row that DAYTEST_TARGET names (the preset's own name)
# gives the build type and the toolchain file of cmake/ that it loads, or
# none for a native build. A build type given on the command line wins.
include("${CMAKE_CURRENT_LIST_DIR}/target.cmake")
set(CMAKE_BUILD_TYPE ${DAYTEST_TARGET_TYPE} CACHE STRING "The build type of the row of targets.txt")
if(NOT DAYTEST_TARGET_TOOLCHAIN STREQUAL "-")
  include("${CMAKE_CURRENT_LIST_DIR}/${DAYTEST_TARGET_TOOLCHAIN}.cmake")
endif()
