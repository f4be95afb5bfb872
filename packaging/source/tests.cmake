# The sources' tarball: every committed file, and a build from it that
# passes its tests (check.py); shown to fail on sources whose tests fail.
dist_test(dist.source.files PACKAGE PYTHON check.Source.test_files TIMEOUT 30 FIXTURES dist)
dist_test(dist.source PACKAGE PYTHON check.Source.test_build TIMEOUT 600 FIXTURES dist)
dist_test(dist.source.fails_on_failing_tests PACKAGE PYTHON check.Source.test_fails_on_failing_tests TIMEOUT 60
          FIXTURES dist-clone)
