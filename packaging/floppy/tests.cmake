# The floppy image: its files, and the image in DOSBox (check.py).
dist_test(dist.floppy.files PACKAGE PYTHON check.Floppy.test_files TIMEOUT 30 FIXTURES dist)
dist_test(dist.floppy PACKAGE PYTHON check.Floppy.test_run ROOT TIMEOUT 60 ENVIRONMENT ${faketime_mt} FIXTURES dist)
# Its README's install lines, shown to fail on the ones that copied both
# programs into one file named C:\DOS, which DOSBox has no directory of.
dist_test(dist.floppy.install.fails_on_copy_into_a_file PACKAGE PYTHON check.Floppy.test_fails_on_copy_into_a_file
          ROOT TIMEOUT 60 ENVIRONMENT ${faketime_mt} FIXTURES dist)
