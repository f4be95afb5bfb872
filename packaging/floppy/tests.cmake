# The floppy image: its files, and the image in DOSBox.
dist_test(dist.floppy.files COMMAND bash "${check}" files "${dist}" - ${PROJECT_VERSION} FIXTURES dist)
dist_test(dist.floppy COMMAND bash "${check}" run "${dist}" - ${PROJECT_VERSION} ENVIRONMENT ${faketime_mt}
          FIXTURES dist)
