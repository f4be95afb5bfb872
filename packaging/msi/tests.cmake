# The installer of one Windows target (tests/dist/CMakeLists.txt includes
# this for each): its files and codes, and in a wine prefix of its own (the
# i386 root's wine for 32-bit x86) installed, its programs run by name on
# faked dates, installed again, upgraded and removed, PATH checked after
# each step (check.py).
find_program(MSIEXTRACT msiextract REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
dist_test(dist.msi.${arch}.files PACKAGE PYTHON check.Installer.test_files TIMEOUT 30 FIXTURES dist)
# The prefix is made by the test; 32-bit wine needs the i386 root.
set(root)
if(target_PROCESSOR STREQUAL "i686")
  set(root ${wine32_fixture})
endif()
dist_test(dist.msi.${arch} PACKAGE PYTHON check.Installer.test_run ROOT TIMEOUT 180
          ENVIRONMENT ${wine_environment_${target_PROCESSOR}} FIXTURES dist ${root})
# The codes' checks and the PATH checks, each shown to fail: the codes on
# installers of the release and the next version changed as a fault would
# change them; PATH on what reg query would show after a step gone wrong.
dist_test(dist.msi.${arch}.codes.guards PACKAGE PYTHON check.Installer.test_codes_guards TIMEOUT 60 FIXTURES dist)
if(arch STREQUAL "x86_64")
  dist_test(dist.msi.path.guards PACKAGE PYTHON check.Installer.test_path_guards TIMEOUT 30)
endif()
