"""The tarball of one target, for any Linux: its programs static (musl) or
linked against glibc, as its row links them (tests.cmake registers these
for each: TEST_ARCH, the tarball's architecture; LAUNCHER and the rest, for
tests/e2e/posix.sh)."""
import os
import shutil
import unittest

import support


def holds(test, arch, package, work):
    """The tarball holds files.txt, its programs stripped."""
    support.package_has(test, "tarball", arch, package)
    tree = os.path.join(work, "tree")
    support.unpack(package, tree)
    bin = os.path.join(tree, os.path.basename(package).removesuffix(".tar.gz"), "bin")
    for program in ("dayofmonth", "dayofweek"):
        sections = support.output(["readelf", "--wide", "--section-headers", os.path.join(bin, program)])
        test.assertNotIn(" .symtab ", sections, f"{program}: a symbol table: not stripped")
    shutil.rmtree(tree)


def changed(package, work, change):
    """A copy of the tarball, in WORK/faulty, with CHANGE (a function given
    its unpacked top directory) made."""
    name = os.path.basename(package)
    top = name.removesuffix(".tar.gz")
    support.output(["tar", "-xzf", package, "-C", work])
    change(os.path.join(work, top))
    faulty = os.path.join(work, "faulty")
    os.mkdir(faulty)
    support.output(["tar", "-C", work, "-czf", os.path.join(faulty, name), top])
    return os.path.join(faulty, name)


class Tarball(unittest.TestCase):
    def test_files(self):
        """It holds files.txt, its programs stripped."""
        arch, package = support.package_under_test("tarball")
        holds(self, arch, package, support.scratch(self))

    def test_fails_without_licence(self):
        """The file list's check, shown to fail on the tarball without its
        LICENSE."""
        arch, package = support.package_under_test("tarball")
        work = support.scratch(self)
        faulty = changed(package, work, lambda top: os.remove(os.path.join(top, "share", "doc", "daytest", "LICENSE")))
        with self.assertRaisesRegex(AssertionError, f"{os.path.basename(package)} holds '.*', expected '.*LICENSE"):
            holds(self, arch, faulty, work)

    def test_fails_unstripped(self):
        """The check of its programs, shown to fail on the tarball with a
        symbol table in one."""
        arch, package = support.package_under_test("tarball")
        work = support.scratch(self)
        faulty = changed(package, work, lambda top: support.output(
            ["objcopy", "--add-symbol", "unstripped=0", os.path.join(top, "bin", "dayofweek")]))
        with self.assertRaisesRegex(AssertionError, "dayofweek: a symbol table: not stripped"):
            holds(self, arch, faulty, work)

    def test_run(self):
        """Unpacked, its programs on faked dates and zones and against
        date(1), through LAUNCHER (tests/e2e/launchers), the row's."""
        _, package = support.package_under_test("tarball")
        work = support.scratch(self)
        support.output(["tar", "-xzf", package, "-C", work])
        bin = os.path.join(work, os.path.basename(package).removesuffix(".tar.gz"), "bin")
        for group in ("dates", "zones", "clock"):
            with self.subTest(group):
                result = support.run(["bash", os.path.join(support.E2E, "posix.sh"), group, bin])
                print(result.stdout + result.stderr, end="")
                self.assertEqual(result.returncode, 0, f"posix.sh {group} on {os.path.basename(package)}")
