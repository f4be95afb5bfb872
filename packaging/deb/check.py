"""The Debian package of one target as its users meet it: its files, its
architecture, its Depends (the glibc that its programs need, or nothing for
static ones) and its Debian changelog, CHANGELOG.md's history; installed with
dpkg into a throwaway root, where man -w finds its page, and purged leaving
nothing; the checks of its Depends and changelog shown to fail (tests.cmake
registers these for each: TEST_ARCH, the package's architecture; TEST_LIBC,
its target's C library; TEST_ROOT, the throwaway dpkg root that install
makes and remove empties, whose programs tests/e2e/posix.sh runs between)."""
import os
import re
import shutil
import unittest

import support
from support import FIXTURES


def newest_glibc(package, work):
    """The newest of the GLIBC_ versions that the package's programs need
    (readelf's version needs), as a tuple of numbers; () for none."""
    tree = os.path.join(work, "programs")
    support.unpack(package, tree)
    newest = ()
    for program in ("dayofmonth", "dayofweek"):
        said = support.output(["readelf", "--wide", "--version-info", os.path.join(tree, "usr", "bin", program)])
        for version in re.findall(r"Name: GLIBC_([0-9]+(?:\.[0-9]+)+)", said):
            newest = max(newest, tuple(int(number) for number in version.split(".")))
    shutil.rmtree(tree)
    return newest


def depends(test, package, libc, work):
    """The package depends on the C library that its programs are linked
    against (glibc), at the version that Debian's symbols files give: the
    newest GLIBC_ version of the symbols they need, the glibc release that
    brought it; or on nothing (musl: static programs)."""
    said = support.output(["dpkg-deb", "-f", package, "Depends"]).strip()
    if libc == "glibc":
        newest = newest_glibc(package, work)
        test.assertTrue(newest, f"Depends of glibc programs: '{said}', and they need no GLIBC_ version")
        want = f"libc6 (>= {'.'.join(map(str, newest))})"
        test.assertEqual(said, want, f"Depends of glibc programs: '{said}', expected '{want}'")
    elif libc == "musl":
        test.assertEqual(said, "", f"Depends of static programs: '{said}'")
    else:
        test.fail(f"unknown C library '{libc}'")


def changelog(test, package, work, history):
    """Its Debian changelog, as dpkg-parsechangelog reads it, is HISTORY's
    (a CHANGELOG.md's text)."""
    text = support.output(["sh", "-c", 'dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/daytest/changelog.Debian.gz'
                           ' | gunzip', "sh", package])
    path = os.path.join(work, "changelog.Debian")
    support.write(path, text)
    maintainer = support.output(["dpkg-deb", "-f", package, "Maintainer"]).strip()
    parsed = support.output(["dpkg-parsechangelog", "-l", path, "--format", "rfc822", "--all"])
    got = [f"{entry['Version']} {entry['Timestamp']} {entry['Maintainer']}" for entry in support.rfc822(parsed)]
    want = [f"{version}-1 {support.day_epoch(day)} {maintainer}" for version, day in support.changelog_entries(history)]
    test.assertTrue(got and got == want, f"the Debian changelog's entries, '{' | '.join(got)}', are not "
                                         f"CHANGELOG.md's, '{' | '.join(want)}'")
    support.changelog_has(test, "the Debian changelog", text, history)


class Files(unittest.TestCase):
    def test_files(self):
        """It holds files.txt, its architecture is its target's, it depends
        on what its programs need, and its description is Debian's form."""
        arch, package = support.package_under_test("deb")
        support.package_has(self, "deb", arch, package)
        self.assertEqual(support.output(["dpkg-deb", "-f", package, "Architecture"]).strip(), arch,
                         "the package's architecture")
        depends(self, package, support.setting("LIBC"), support.scratch(self))
        description = support.output(["dpkg-deb", "-f", package, "Description"]).splitlines()[1:]
        wrong = [line for line in description if not (line.startswith(" ") and line[1:2] not in ("", " "))]
        self.assertFalse(wrong, "a line of the description that does not begin with exactly one space")

    def test_fails_as_other_libc(self):
        """Its Depends, shown to fail as those of the other C library's
        programs."""
        _, package = support.package_under_test("deb")
        other, message = {"glibc": ("musl", r"Depends of static programs: 'libc6 \(>= "),
                          "musl": ("glibc", "Depends of glibc programs: '', and they need no GLIBC_ version")}[
            support.setting("LIBC")]
        with self.assertRaisesRegex(AssertionError, message):
            depends(self, package, other, support.scratch(self))

    def test_fails_on_a_later_glibc(self):
        """Its Depends, shown to fail on the package made again to depend on
        a later glibc than its programs need, one release later, as the
        cross compiler's shlibs file would have it (its own glibc)."""
        _, package = support.package_under_test("deb")
        work = support.scratch(self)
        newest = newest_glibc(package, work)
        later = f"{newest[0]}.{newest[1] + 1}"
        tree = os.path.join(work, "tree")
        support.output(["dpkg-deb", "-R", package, tree])
        control = os.path.join(tree, "DEBIAN", "control")
        support.write(control, re.sub(r"(?m)^Depends: .*$", f"Depends: libc6 (>= {later})", support.read(control)))
        faulty = os.path.join(work, os.path.basename(package))
        support.output(["dpkg-deb", "--root-owner-group", "--build", tree, faulty])
        with self.assertRaisesRegex(AssertionError, rf"Depends of glibc programs: 'libc6 \(>= {re.escape(later)}\)', "
                                                    r"expected 'libc6 \(>= "):
            depends(self, faulty, "glibc", work)


class Changelog(unittest.TestCase):
    def test_changelog(self):
        """Its Debian changelog is the release commit's CHANGELOG.md."""
        _, package = support.package_under_test("deb")
        changelog(self, package, support.scratch(self), support.history())

    def test_fails_on_another_history(self):
        """Shown to fail on another history than the one the package
        carries."""
        _, package = support.package_under_test("deb")
        with self.assertRaisesRegex(AssertionError, "the Debian changelog's entries, .* are not CHANGELOG.md's"):
            changelog(self, package, support.scratch(self),
                      support.history(os.path.join(FIXTURES, "CHANGELOG-other.md")))


class Install(unittest.TestCase):
    def test_install(self):
        """dpkg -i into a throwaway dpkg root; man -w finds its page. The root
        has no libc6 for the package to depend on; the host's (or, through
        qemu, the target's multiarch one) is the one the programs run with."""
        _, package = support.package_under_test("deb")
        root = support.setting("ROOT")
        shutil.rmtree(root, ignore_errors=True)
        for directory in ("info", "updates"):
            os.makedirs(os.path.join(root, "var", "lib", "dpkg", directory))
        support.write(os.path.join(root, "var", "lib", "dpkg", "status"), "")
        support.output(["dpkg", f"--root={root}", "--force-depends", "--force-architecture", "--force-not-root", "-i",
                        package])
        for program in ("dayofmonth", "dayofweek"):
            self.assertTrue(os.access(os.path.join(root, "usr", "bin", program), os.X_OK), f"no {program} in /usr/bin")
        page = support.run(["man", "-w", "dayofmonth"], env=support.environment(MANPATH=f"{root}/usr/share/man"))
        self.assertEqual((page.stdout + page.stderr).strip(), f"{root}/usr/share/man/man1/dayofmonth.1.gz",
                         "man -w dayofmonth")

    def test_remove(self):
        """dpkg --purge there leaves no file behind."""
        root = support.setting("ROOT")
        support.output(["dpkg", f"--root={root}", "--force-not-root", "--purge", "daytest"])
        left = [name for name in support.non_directories(root) if not name.startswith("./var/lib/dpkg/")]
        self.assertFalse(left, f"files left after removal: {' '.join(left)}")
