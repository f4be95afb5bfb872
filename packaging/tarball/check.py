"""The static programs' tarball of one target, for any Linux (tests.cmake
registers these for each: TEST_ARCH, the tarball's architecture; LAUNCHER
and the rest, for tests/e2e/posix.sh)."""
import os
import unittest

import support


class Tarball(unittest.TestCase):
    def test_files(self):
        """It holds files.txt."""
        arch, package = support.package_under_test("tarball")
        support.package_has(self, "tarball", arch, package)

    def test_fails_without_licence(self):
        """The file list's check, shown to fail on the tarball without its
        LICENSE."""
        arch, package = support.package_under_test("tarball")
        work = support.scratch(self)
        name = os.path.basename(package)
        top = name.removesuffix(".tar.gz")
        support.output(["tar", "-xzf", package, "-C", work])
        os.remove(os.path.join(work, top, "share", "doc", "daytest", "LICENSE"))
        faulty = os.path.join(work, "faulty")
        os.mkdir(faulty)
        support.output(["tar", "-C", work, "-czf", os.path.join(faulty, name), top])
        with self.assertRaisesRegex(AssertionError, f"{name} holds '.*', expected '.*LICENSE"):
            support.package_has(self, "tarball", arch, os.path.join(faulty, name))

    def test_run(self):
        """Unpacked, its programs on faked dates and zones and against
        date(1), through LAUNCHER (tests/e2e/launchers)."""
        _, package = support.package_under_test("tarball")
        work = support.scratch(self)
        support.output(["tar", "-xzf", package, "-C", work])
        bin = os.path.join(work, os.path.basename(package).removesuffix(".tar.gz"), "bin")
        for group in ("dates", "zones", "clock"):
            with self.subTest(group):
                result = support.run(["bash", os.path.join(support.E2E, "posix.sh"), group, bin])
                print(result.stdout + result.stderr, end="")
                self.assertEqual(result.returncode, 0, f"posix.sh {group} on {os.path.basename(package)}")
