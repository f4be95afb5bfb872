# The FreeDOS package: its files, and its LSM and programs in DOSBox
# (check.py).
dist_test(dist.freedos.files PACKAGE PYTHON check.FreeDos.test_files TIMEOUT 30 FIXTURES dist)
dist_test(dist.freedos PACKAGE PYTHON check.FreeDos.test_run ROOT TIMEOUT 120 ENVIRONMENT ${faketime_mt} FIXTURES dist)
# Its README.TXT, FDINST's lines first, and its line that shows the version
# installed, in DOSBox.
dist_test(dist.freedos.readme PACKAGE PYTHON check.FreeDos.test_readme ROOT TIMEOUT 60 ENVIRONMENT ${faketime_mt}
          FIXTURES dist)
# The LSM's check, shown to fail on the package's LSM without its
# Primary-site.
dist_test(dist.freedos.lsm_fails_without_primary_site PACKAGE PYTHON check.FreeDos.test_fails_without_primary_site
          TIMEOUT 30 FIXTURES dist)
