# The zip of one Windows target (tests/dist/CMakeLists.txt includes this for
# each): its files, and its programs in cmd.exe in the wine of the target's
# processor (the i386 root's for 32-bit x86), one wine at a time.
dist_test(dist.windows.${arch}.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION}
          FIXTURES dist)
dist_test(dist.windows.${arch} COMMAND bash "${check}" run "${dist}" ${arch} ${PROJECT_VERSION}
          ENVIRONMENT ${wine_environment_${target_PROCESSOR}} FIXTURES dist wine-${target_PROCESSOR} LOCK wine)
# The time stamp check, shown to fail on a copy of a program with a link time
# written into its COFF header.
if(arch STREQUAL "x86_64")
  set(stamped "${CMAKE_CURRENT_BINARY_DIR}/stamped.exe")
  dist_test(dist.windows.fails_on_a_time_stamp
            COMMAND bash -c "unzip -p \"$1\" '*/dayofmonth.exe' >\"$2\" && header=$(od -An -tu4 -j60 -N4 \"$2\") && printf '\\001\\002\\003\\004' | dd of=\"$2\" bs=1 seek=$((header + 8)) conv=notrunc status=none && bash \"$0\" stamp - - - \"$2\"; rm -f \"$2\""
                    "${check}" "${package}" "${stamped}"
            FIXTURES dist PASS "FAIL: stamped.exe: the link time 67305985 in its COFF header")
endif()
