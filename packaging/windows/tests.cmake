# The zip of one Windows target (tests/dist/CMakeLists.txt includes this for
# each): its files, and its programs in cmd.exe in the wine of the target's
# processor (the i386 root's for 32-bit x86), one wine at a time
# (check.py).
dist_test(dist.windows.${arch}.files PACKAGE PYTHON check.Zip.test_files TIMEOUT 30 FIXTURES dist)
dist_test(dist.windows.${arch} PACKAGE PYTHON check.Zip.test_run ROOT TIMEOUT 300
          ENVIRONMENT ${wine_environment_${target_PROCESSOR}} FIXTURES dist wine-${target_PROCESSOR} LOCK wine)
# The time stamp check, shown to fail on a copy of a program with a link time
# written into its COFF header.
if(arch STREQUAL "x86_64")
  dist_test(dist.windows.fails_on_a_time_stamp PACKAGE PYTHON check.Zip.test_fails_on_a_time_stamp TIMEOUT 30
            FIXTURES dist)
endif()
