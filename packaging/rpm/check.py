"""The RPM of one static target as its users meet it, on any RPM
distribution: its files, its licence as rpm -qpL lists it, no requirement
of glibc, its %changelog, CHANGELOG.md's history; installed with rpm --root
into a throwaway database and removed with rpm -e leaving nothing; the
checks of its requirements and %changelog shown to fail (tests.cmake
registers these for each: TEST_ARCH, the package's architecture; TEST_ROOT,
the throwaway root with an rpm database that install makes and remove
empties, whose programs tests/e2e/posix.sh runs between)."""
import os
import shutil
import time
import unittest

import support
from support import FIXTURES


def query(package, *args):
    return support.output(["rpm", "-qp", *args, package])


def requires(test, package):
    """The package requires nothing but rpm's own features."""
    wanted = [line for line in query(package, "--requires").splitlines() if not line.startswith("rpmlib(")]
    test.assertFalse(wanted, f"the package requires something: {' '.join(wanted)}")


def changelog(test, package, history):
    """Its %changelog, as rpm reads it, is HISTORY's (a CHANGELOG.md's text),
    under its packager's name; rpm keeps each entry's day as its noon, UTC."""
    got = support.output(["rpm", "-qp", "--qf", "[%{CHANGELOGTIME:day} %{CHANGELOGNAME}\n]", package],
                         env=support.environment(TZ="UTC")).splitlines()
    packager = query(package, "--qf", "%{PACKAGER}")
    want = [f"{time.strftime('%a %b %d %Y', time.gmtime(support.day_epoch(day)))} {packager} - {version}-1"
            for version, day in support.changelog_entries(history)]
    test.assertTrue(got and got == want, f"the RPM's %changelog entries, '{' | '.join(got)}', are not "
                                         f"CHANGELOG.md's, '{' | '.join(want)}'")
    support.changelog_has(test, "the RPM's %changelog", query(package, "--changelog"), history)


class Files(unittest.TestCase):
    def test_files(self):
        """It holds files.txt, its architecture is its target's, it requires
        nothing, and it marks its licence and documents as such: what rpm -qL
        lists is what a distribution keeps when it installs without
        documents, the licence always."""
        arch, package = support.package_under_test("rpm")
        support.package_has(self, "rpm", arch, package)
        self.assertEqual(query(package, "--qf", "%{ARCH}"), arch, "the package's architecture")
        requires(self, package)
        licences = query(package, "-L").splitlines()
        self.assertEqual(licences, ["/usr/share/licenses/daytest/LICENSE"], "rpm -qpL lists not the licence alone")
        documents = [line for line in query(package, "-d").splitlines() if line.startswith("/usr/share/doc/daytest/")]
        self.assertEqual(len(documents), 2, f"rpm -qpd lists {documents}")

    def test_fails_on_requiring_glibc(self):
        """The Requires check, shown to fail on an RPM of the release's name
        that requires glibc."""
        arch, _ = support.package_under_test("rpm")
        work = support.scratch(self)
        spec = os.path.join(work, "daytest.spec")
        support.write(spec, "\n".join([
            "Name: daytest", f"Version: {support.FIXTURE.version}", "Release: 1",
            "Summary: A package that requires glibc", "License: ISC", f"BuildArch: {arch}", "Requires: glibc", "",
            "%description", "A package that requires glibc.", "", "%files", ""]))
        name = support.package_name("rpm", arch)
        support.output(["rpmbuild", "-bb", "--quiet", "--define", f"_topdir {work}/rpm", "--define", f"_rpmdir {work}",
                        "--define", f"_build_name_fmt {name}", spec])
        with self.assertRaisesRegex(AssertionError, "the package requires something: glibc"):
            requires(self, os.path.join(work, name))


class Changelog(unittest.TestCase):
    def test_changelog(self):
        """Its %changelog is the release commit's CHANGELOG.md."""
        _, package = support.package_under_test("rpm")
        changelog(self, package, support.history())

    def test_fails_on_another_history(self):
        """Shown to fail on another history than the one the package
        carries."""
        _, package = support.package_under_test("rpm")
        with self.assertRaisesRegex(AssertionError, "the RPM's %changelog entries, .* are not CHANGELOG.md's"):
            changelog(self, package, support.history(os.path.join(FIXTURES, "CHANGELOG-other.md")))


class Install(unittest.TestCase):
    def test_install(self):
        """rpm -i into a throwaway rpm database under the root."""
        _, package = support.package_under_test("rpm")
        root = support.setting("ROOT")
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        support.output(["rpm", "--root", root, "--dbpath", "/var/lib/rpm", "--initdb"])
        support.output(["rpm", "--root", root, "--dbpath", "/var/lib/rpm", "--nodeps", "--ignorearch", "-i", package])
        for program in ("dayofmonth", "dayofweek"):
            self.assertTrue(os.access(os.path.join(root, "usr", "bin", program), os.X_OK), f"no {program} in /usr/bin")

    def test_remove(self):
        """rpm -e there leaves no file behind."""
        root = support.setting("ROOT")
        support.output(["rpm", "--root", root, "--dbpath", "/var/lib/rpm", "-e", "daytest"])
        left = [name for name in support.non_directories(root) if not name.startswith("./var/lib/rpm/")]
        self.assertFalse(left, f"files left after removal: {' '.join(left)}")
