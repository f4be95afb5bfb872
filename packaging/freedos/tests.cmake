# The FreeDOS package: its files, and its LSM and programs in DOSBox.
dist_test(dist.freedos.files COMMAND bash "${check}" files "${dist}" - ${PROJECT_VERSION} FIXTURES dist)
dist_test(dist.freedos COMMAND bash "${check}" run "${dist}" - ${PROJECT_VERSION} ENVIRONMENT ${faketime_mt}
          FIXTURES dist)
# The LSM's check, shown to fail on the package's LSM without its
# Primary-site.
dist_test(dist.freedos.lsm_fails_without_primary_site
          COMMAND bash "${check}" lsm-fails-on "${dist}" - ${PROJECT_VERSION} Primary-site FIXTURES dist
          PASS "FAIL: the LSM has no Primary-site")
