# The i386 root for the 32-bit Windows programs, shared by the presets that
# run them (windows-x86, dist) and kept between runs under the source tree's
# build/ (about 860 MB), and the wine32 environment of the tests:
# wine32_environment. A test that needs the root requires the fixture that
# wine32_fixture names.
find_program(MMDEBSTRAP mmdebstrap REQUIRED)
find_program(HOST_CXX NAMES g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(I386_ROOT "${PROJECT_SOURCE_DIR}/build/i386-root")

# The bridge of the 64-bit clock calls, by the host's compiler: freestanding
# i386 code that needs no 32-bit library.
set(bridge_source "${PROJECT_SOURCE_DIR}/tests/e2e/fixtures/time64_bridge_i386.cpp")
set(bridge "${CMAKE_CURRENT_BINARY_DIR}/time64_bridge_i386.so")
add_custom_command(
  OUTPUT "${bridge}"
  COMMAND "${HOST_CXX}" -m32 -O2 -fPIC -shared -nostdlib -ffreestanding -fno-exceptions -fno-rtti
          -o "${bridge}" "${bridge_source}"
  DEPENDS "${bridge_source}"
  VERBATIM)
add_custom_target(time64_bridge_i386 ALL DEPENDS "${bridge}")

set(wine32 "${PROJECT_SOURCE_DIR}/tests/e2e/launchers/wine32")
set(wine32_environment
    "WINE=${wine32}/wine" "WINESERVER=${wine32}/wineserver" "FAKETIME_MT_LIBRARY="
    "I386_ROOT=${I386_ROOT}" "WINE32_BIND=${CMAKE_BINARY_DIR}" "WINE32_BRIDGE=${bridge}")

set(wine32_fixture i386-root)
add_test(NAME e2e.windows.root COMMAND bash "${PROJECT_SOURCE_DIR}/tests/e2e/launchers/wine32-root.sh"
                                       "${I386_ROOT}")
set_tests_properties(e2e.windows.root PROPERTIES FIXTURES_SETUP ${wine32_fixture})
# mmdebstrap makes the root as root, once, from the package lists.
daytest_tier(windows 1800 e2e.windows.root)
set_property(TEST e2e.windows.root APPEND PROPERTY LABELS root)
