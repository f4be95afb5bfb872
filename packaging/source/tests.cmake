# The sources' tarball: every committed file, and a build from it that
# passes its tests.
dist_test(dist.source.files COMMAND bash "${check}" files "${dist}" - ${PROJECT_VERSION} FIXTURES dist)
dist_test(dist.source COMMAND bash "${check}" build "${dist}" - ${PROJECT_VERSION} FIXTURES dist)
