"""The FreeDOS package: its LSM, its layout, and its programs in DOSBox with
the package root as C: (tests.cmake registers these; FAKETIME_MT_LIBRARY as
for tests/e2e/dos.sh)."""
import os
import re
import shutil
import unittest

import support
from support import FIXTURE

HERE = os.path.dirname(os.path.abspath(__file__))


def package():
    return os.path.join(FIXTURE.release, support.package_name("freedos", "-"))


def check_lsm(test, text):
    """The fields that FreeDOS's template makes mandatory, and ours."""
    lsm = text.replace("\r", "")
    lines = lsm.splitlines()
    test.assertEqual(lines[:1], ["Begin3"], "the LSM does not open with Begin3")
    test.assertEqual(lines[-1:], ["End"], "the LSM does not close with End")
    for field in ("Title", "Version", "Entered-date", "Description", "Summary", "Keywords", "Author",
                  "Maintained-by", "Primary-site", "Platforms", "Copying-policy"):
        test.assertRegex(lsm, rf"(?m)^{field}: *[^ ]", f"the LSM has no {field}")
    test.assertRegex(lsm, rf"(?m)^Version: *{re.escape(FIXTURE.version)}$", "the LSM's version")
    test.assertRegex(lsm, r"(?m)^Platforms: *DOS \(386\+\)$", "the LSM's platforms")
    test.assertRegex(lsm, r"(?m)^Copying-policy: *ISC License$", "the LSM's licence")
    # FreeDOS lists Description as the one line and Summary as the longer
    # text, which may go on.
    after = lines[lines.index(next(line for line in lines if line.startswith("Description:"))) + 1]
    test.assertFalse(after.startswith(" "), "the LSM's Description goes on")


def lsm():
    return support.output(["unzip", "-p", package(), "APPINFO/DAYTEST.LSM"], binary=True).decode()


class FreeDos(unittest.TestCase):
    def test_files(self):
        """It holds files.txt."""
        support.package_has(self, "freedos", "-", package())

    def test_run(self):
        """The LSM's fields, the 8.3 names in their order, Deflate alone;
        then the case tables in DOSBox with the package root as C: and C:\\BIN
        on the PATH, and its example batch file, where the programs are not
        beside it but on the PATH (with DOSBox's Z:, which holds
        COMMAND.COM)."""
        work = support.scratch(self)
        root = os.path.join(work, "c")
        support.output(["unzip", "-q", package(), "-d", root])
        check_lsm(self, support.read(os.path.join(root, "APPINFO", "DAYTEST.LSM"), "rb").decode())
        names = support.output(["unzip", "-Z1", package()]).splitlines()
        self.assertEqual(names, support.read(os.path.join(HERE, "files.txt")).splitlines(),
                         "the package's files, in order")
        methods = set()
        for line in support.output(["unzip", "-v", package()]).splitlines()[3:]:
            fields = line.split()
            if len(fields) > 1 and fields[1][:1].isalpha() and "/" in fields[-1]:
                methods.add(fields[1])
        self.assertEqual(methods, {"Defl:X"}, "compression methods other than Deflate")

        result = support.run(["bash", os.path.join(support.E2E, "dos.sh"), "freedos", root, support.TOP,
                              os.path.join(HERE, "freedos.txt")])
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0, "the case tables in DOSBox, the package root as C:")
        support.example_bat(self, os.path.join(root, "DOC", "DAYTEST", "EXAMPLE.BAT"), "freedos", work,
                            lambda drive: shutil.copytree(root, drive, dirs_exist_ok=True),
                            ['mount c "@C@"', "c:", "PATH C:\\BIN;Z:\\", "command /c C:\\DOC\\DAYTEST\\EXAMPLE.BAT >C:\\OUT.TXT"])

    def test_readme(self):
        """Its README.TXT is the FreeDOS package's own, on one screen: FDINST's
        lines to install this package and remove it, first, and none of the
        floppy's (no A:); and its line that shows the version installed, run
        in DOSBox where FDINST puts the package (C:\ as %DOSDIR%), shows this
        one's."""
        work = support.scratch(self)
        root = os.path.join(work, "c")
        support.output(["unzip", "-q", package(), "-d", root])
        readme = os.path.join(root, "DOC", "DAYTEST", "README.TXT")
        support.screen(self, readme)
        text = support.read(readme, "rb").decode().replace("\r", "")
        lines = [line[2:] for line in text.splitlines() if line.startswith("  ")]
        self.assertEqual(lines[:2], [f"FDINST install {os.path.basename(package())}", "FDINST remove daytest"],
                         "README.TXT: its first lines are not FDINST's, to install this package and remove it")
        self.assertNotIn("A:", text, "README.TXT names the floppy's drive")
        shown = [line for line in lines if line.startswith("TYPE ") and "APPINFO" in line]
        self.assertEqual(len(shown), 1, "README.TXT: not one line that shows the version installed")
        support.dosbox_at(work, "2026-03-01 20:00:00", "America/Los_Angeles",
                          [f'mount c "{root}"', "c:", "SET DOSDIR=C:", f"{shown[0]} >C:\\VERSION.TXT"])
        said = os.path.join(root, "VERSION.TXT")
        said = support.read(said, "rb").decode(errors="replace") if os.path.exists(said) else ""
        self.assertRegex(said, rf"(?m)^Version: *{re.escape(FIXTURE.version)}\r?$",
                         f"{shown[0]} shows no version {FIXTURE.version}: {said[:200]}")

    def test_fails_without_primary_site(self):
        """The LSM's check, shown to fail on the package's LSM without its
        Primary-site."""
        text = "".join(line for line in lsm().splitlines(keepends=True) if not line.startswith("Primary-site:"))
        with self.assertRaisesRegex(AssertionError, "the LSM has no Primary-site"):
            check_lsm(self, text)
