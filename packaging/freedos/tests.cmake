# The FreeDOS package: its files, and its LSM and programs in DOSBox.
dist_test(dist.freedos.files COMMAND bash "${check}" files "${dist}" - ${PROJECT_VERSION} FIXTURES dist)
dist_test(dist.freedos COMMAND bash "${check}" run "${dist}" - ${PROJECT_VERSION} ENVIRONMENT ${faketime_mt}
          FIXTURES dist)
