# The floppy image: its files, and the image in DOSBox.
dist_test(dist.floppy.files COMMAND bash "${check}" files "${dist}" - ${PROJECT_VERSION} FIXTURES dist)
dist_test(dist.floppy COMMAND bash "${check}" run "${dist}" - ${PROJECT_VERSION} ENVIRONMENT ${faketime_mt}
          FIXTURES dist)
# Its README's install lines, shown to fail on the ones that copied both
# programs into one file named C:\DOS, which DOSBox has no directory of.
dist_test(dist.floppy.install.fails_on_copy_into_a_file
          COMMAND bash "${check}" install "${dist}" - ${PROJECT_VERSION}
                  "${PROJECT_SOURCE_DIR}/tests/dist/fixtures/dos_install_file.txt"
          ENVIRONMENT ${faketime_mt} FIXTURES dist PASS "FAIL: .*answered 'DAYOFMON 1:0 ")
