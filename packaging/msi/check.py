"""The Windows installer of one target, in wine, as its users use it (tests.cmake
registers these for each: TEST_ARCH, the package's architecture; WINE,
WINESERVER and FAKETIME_MT_LIBRARY as for tests/e2e/windows.sh, the i386
root's for the 32-bit package): msiexec /i and /x from batch files in
cmd.exe, in a prefix of its own made here, PATH read with reg query after
every step; its programs run by name in a new cmd.exe on faked dates; and
its codes, which wine does not check, as Windows Installer reads them."""
import filecmp
import os
import re
import shutil
import subprocess
import time
import unittest

import support
from support import FIXTURE, FIXTURES, TOP

HERE = os.path.dirname(os.path.abspath(__file__))
# Where Windows Installer puts the programs in both prefixes: the x86-64
# package in the 64-bit one's Program Files, the 32-bit one in the 32-bit
# prefix's only Program Files. The folder ends in '\', as [INSTALLDIR] does.
FOLDER = "C:\\Program Files\\daytest\\"
KEY = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"
UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# A target's upgrade code is fixed for ever: a package of a later version
# with the same code replaces the one installed (a major upgrade), and one
# with another is a product of its own beside it.
UPGRADE_CODES = {
    "x86_64": "{F11BEC64-8C87-418F-97FB-DFF1FE9DDD06}",
    "x86": "{7A537FEA-4E59-4075-8F7E-909FF8D7C9D0}",
}


# PATH, as reg query writes it.


def path_value(file):
    """PATH's type and value, 'TYPE VALUE', from what reg query wrote into
    FILE; '' if it wrote none."""
    text = support.read(file, "rb").decode(errors="replace").replace("\r", "") if os.path.exists(file) else ""
    found = re.search(r"(?m)^    PATH    (REG_[A-Z_]*)    (.*)$", text)
    return f"{found[1]} {found[2]}" if found else ""


def path_is(test, what, file, want):
    """The PATH in FILE (reg query's output) is WANT ('TYPE VALUE')."""
    got = path_value(file)
    if not got:
        text = support.read(file, "rb").decode(errors="replace") if os.path.exists(file) else ""
        test.fail(f"{what}: no PATH in what reg query wrote: {text.replace(chr(13), '')[:300]}")
    test.assertEqual(got, want, f"{what}: PATH is '{got}', expected '{want}'")


def installed(test, what, before, after):
    """AFTER's PATH is BEFORE's with the folder first, once, and its type
    kept."""
    kind, _, value = path_value(before).partition(" ")
    path_is(test, what, after, f"{kind} {FOLDER};{value}")


def removed(test, what, before, after):
    """AFTER's PATH is BEFORE's byte for byte, of the same type."""
    path_is(test, what, after, path_value(before))


# The codes.


def codes(package):
    """The codes of an installer: its product, upgrade, package (the summary's
    revision number) and component codes."""
    properties = dict(line.split("\t", 1) for line in
                      support.output(["msiinfo", "export", package, "Property"]).replace("\r", "").splitlines()
                      if "\t" in line)
    summary = re.search(r"(?m)^Revision number \(UUID\): (\S+)$", support.output(["msiinfo", "suminfo", package]))
    components = [line.split("\t") for line in
                  support.output(["msiinfo", "export", package, "Component"]).replace("\r", "").splitlines()]
    component = [fields[1] for fields in components if fields[0] == "Programs"]
    return {"product": properties.get("ProductCode"), "upgrade": properties.get("UpgradeCode"),
            "package": summary[1] if summary else None, "component": component[0] if component else None}


def pinned(test, arch, package):
    """The installer's upgrade code is its target's, for ever."""
    got, want = codes(package)["upgrade"], UPGRADE_CODES[arch]
    test.assertEqual(got, want, f"{os.path.basename(package)}: the upgrade code {got}, not {arch}'s {want}")


def apart(test, packages):
    """Installers of other targets or versions: each its own product code,
    and each its own package code (which Windows takes for the same package
    when it is the same)."""
    for kind in ("product", "package"):
        found = {}
        for package in packages:
            found.setdefault(codes(package)[kind], []).append(os.path.basename(package))
        shared = [names for names in found.values() if len(names) > 1]
        test.assertFalse(shared, f"one {kind} code for {' and '.join(' '.join(names) for names in shared)}")


def upgrades(test, release, later):
    """LATER, the next version's installer of RELEASE's target, upgrades it:
    the same upgrade and component codes, another product and package
    code."""
    old, new = codes(release), codes(later)
    for kind in ("upgrade", "component"):
        test.assertEqual(new[kind], old[kind], f"{os.path.basename(later)}: another {kind} code than "
                                               f"{os.path.basename(release)}'s")
    apart(test, [release, later])


def release_installers():
    return [os.path.join(FIXTURE.release, support.package_name(kind, arch))
            for kind, arch in support.packages(FIXTURE.clone) if kind == "msi"]


def changed(package, work, query=None, revision=None):
    """A copy of PACKAGE, changed by QUERY (SQL), or with another summary
    revision number, REVISION."""
    copy = os.path.join(work, "changed-" + os.path.basename(package))
    shutil.copy(package, copy)
    if query:
        support.output(["msibuild", copy, "-q", query])
    if revision:
        summary = support.output(["msiinfo", "suminfo", package])
        field = {name: re.search(rf"(?m)^{name}: (.*)$", summary)[1] for name in ("Title", "Author", "Template")}
        support.output(["msibuild", copy, "-s", field["Title"], field["Author"], field["Template"], revision])
    return copy


# The next version, built here.


def unpacked(package, work):
    """The daytest folder of PACKAGE, unpacked by msiextract."""
    directory = os.path.join(work, "unpacked", os.path.basename(package))
    if not os.path.isdir(directory):
        support.unpack(package, directory)
    return next(os.path.join(top, name) for top, dirs, _ in os.walk(directory) for name in dirs if name == "daytest")


def later(test, arch, package, work, out):
    """The installer of the next version, built into OUT by the release
    commit's build.sh from the release's programs and that commit's sources,
    with a CHANGELOG.TXT that names that version, so that its files are not
    all the release's."""
    version = FIXTURE.version
    following = support.next_version(version)
    src, build, tmp = (os.path.join(work, "later", name) for name in ("src", "build", "tmp"))
    os.makedirs(os.path.join(build, "bin"))
    os.makedirs(tmp)
    os.makedirs(src)
    support.output(["sh", "-c", 'git -C "$1" archive HEAD packaging LICENSE | tar -x -C "$2"', "sh", FIXTURE.clone,
                    src])
    # A heading of the next version, dated as the release's.
    support.write(os.path.join(src, "CHANGELOG.md"), re.sub(
        rf"(?m)^## {re.escape(version)}( .*)?$",
        lambda match: f"## {following}{match[1] or ''}\n\n- the installer's upgrade test\n\n{match[0]}",
        support.committed("CHANGELOG.md"), count=1))
    programs = unpacked(package, work)
    for name in support.files_in(programs):
        if name.endswith(".exe"):
            shutil.copy(os.path.join(programs, name), os.path.join(build, "bin"))
    result = support.run(["bash", os.path.join(src, "packaging", "msi", "build.sh"), src, build, arch, following, out],
                         env=support.environment(SOURCE_DATE_EPOCH=int(time.time()), TZ="UTC",
                                                 LC_ALL="C", TMPDIR=tmp))
    made = os.path.join(out, support.package_name("msi", arch, following))
    test.assertTrue(os.path.getsize(made) if os.path.exists(made) else 0,
                    f"build.sh made no {os.path.basename(made)}: {support.tail(result.stderr)}")
    test.assertFalse(filecmp.cmp(os.path.join(unpacked(made, work), "CHANGELOG.TXT"),
                                 os.path.join(programs, "CHANGELOG.TXT"), False),
                     f"{os.path.basename(made)}'s CHANGELOG.TXT is the release's")
    return made


# In wine.


def text_blocks(text):
    """The blocks of a users' text (README.TXT) indented by two blanks, each
    its lines without the indent."""
    blocks, block = [], []
    for line in text.replace("\r", "").split("\n") + [""]:
        if line.startswith("  "):
            block.append(line[2:])
        elif block:
            blocks.append("".join(item + "\n" for item in block))
            block = []
    return blocks


def msiexec_blocks(test, what, text):
    """The block of TEXT that installs (msiexec /i) and the one that removes
    (msiexec /x), one each."""
    found = []
    for option in ("/i", "/x"):
        blocks = [block for block in text_blocks(text) if f"msiexec {option} " in block]
        test.assertEqual(len(blocks), 1, f"{what}: not one block with msiexec {option}: {blocks}")
        found.append(blocks[0])
    return found


def zip_text(package):
    """README.TXT as the zip of PACKAGE's target holds it, as its users read it."""
    zip = os.path.join(os.path.dirname(package), os.path.basename(package).removesuffix(".msi") + ".zip")
    name = os.path.basename(zip).removesuffix(".zip")
    return support.output(["unzip", "-p", zip, f"{name}/README.TXT"], binary=True).decode()


class Wine:
    """A new wine prefix in WORK, its drive's batch files run by cmd.exe."""

    def __init__(self, test, work):
        self.test, self.drive = test, os.path.join(work, "drive")
        os.makedirs(self.drive)
        self.env = support.environment(WINEDEBUG="-all", WINEPREFIX=os.path.join(work, "prefix"))
        self.target = os.path.join(work, "prefix", "drive_c", "Program Files", "daytest")
        result = support.run(["bash", os.path.join(TOP, "tests", "e2e", "launchers", "wine-prefix.sh")], env=self.env)
        test.assertEqual(result.returncode, 0, f"a new wine prefix: {support.tail(result.stdout)}")

    def session(self, name, *steps):
        """A batch file run by a new cmd.exe in the drive, on the real clock:
        each STEP a (NAME, COMMAND); after each COMMAND its errorlevel goes
        into NAME.ST, PATH into NAME.REG and the products that Settings lists
        for removal into NAME.ARP (reg query's output). What wine wrote is
        shown."""
        lines = ["@ECHO OFF", f"SET KEY={KEY}"]
        for step, command in steps:
            lines += [command, f">{step}.ST ECHO %ERRORLEVEL%", f'reg query "%KEY%" /v PATH >{step}.REG',
                      f'reg query "{UNINSTALL}" /s >{step}.ARP']
        lines.append(f"ECHO DONE>{name}.END")
        support.write(os.path.join(self.drive, f"{name}.BAT"), "".join(line + "\r\n" for line in lines))
        result = support.run(["timeout", "300", self.env["WINE"], "cmd", "/c", f"{name}.BAT"], cwd=self.drive,
                             env=self.env)
        said = result.stdout + result.stderr
        if said:
            print(f"{name}: wine wrote:\n" + "\n".join(said.splitlines()[-20:]))
        self.test.assertTrue(os.path.exists(os.path.join(self.drive, f"{name}.END")),
                             f"{name}: the batch file did not run to its end")

    def prompt(self, name, block):
        """BLOCK typed into a Command Prompt, a cmd.exe that reads it from
        NAME.TXT, in the drive; then every process of the prefix waited for,
        msiexec's among them, which cmd.exe starts and does not wait for."""
        text = os.path.join(self.drive, f"{name}.TXT")
        support.write(text, "".join(line + "\r\n" for line in block.splitlines()))
        with open(text) as lines:
            result = subprocess.run(["timeout", "300", self.env["WINE"], "cmd"], cwd=self.drive, env=self.env,
                                    stdin=lines, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    errors="replace", check=False)
        self.test.assertEqual(result.returncode, 0, f"{name}: cmd.exe: {support.tail(result.stdout)}")
        support.run([self.env["WINESERVER"], "-w"], env=self.env)

    def file(self, name):
        return os.path.join(self.drive, name)

    def ended(self, step):
        """The step's command (msiexec, reg) ended with 0."""
        path = self.file(f"{step}.ST")
        got = re.sub(r"[\r ]", "", support.read(path)).strip() if os.path.exists(path) else ""
        self.test.assertEqual(got, "0", f"{step}: the errorlevel '{got}', expected 0")

    def listed(self, step, package, yes):
        """After STEP, PACKAGE's product is among those that Settings lists
        for removal (YES), or is not."""
        product = codes(package)["product"]
        listing = self.file(f"{step}.ARP")
        self.test.assertTrue(product and os.path.getsize(listing), f"{step}: no product code, or no listing")
        count = support.read(listing, "rb").decode(errors="replace").count(f"\\Uninstall\\{product}")
        state = "not listed as installed" if yes else "still listed as installed"
        self.test.assertEqual(count, 1 if yes else 0, f"{step}: {os.path.basename(package)} ({product}) {state}")

    def holds(self, what, package, work):
        """The folder holds the files of PACKAGE, as msiextract unpacks them,
        and nothing else."""
        files = unpacked(package, work)
        want = sorted(os.path.basename(line) for line in support.read(os.path.join(HERE, "files.txt")).splitlines())
        self.test.assertEqual(support.files_in(self.target), want, f"{what}: the folder's files")
        for name in want:
            self.test.assertTrue(filecmp.cmp(os.path.join(files, name), os.path.join(self.target, name), False),
                                 f"{what}: {name} is not {os.path.basename(package)}'s")

    def gone(self, what):
        self.test.assertFalse(os.path.exists(self.target), f"{what}: {support.files_in(self.target)} left in the folder")

    def stop(self):
        support.run([self.env["WINESERVER"], "-k"], env=self.env)
        support.run([self.env["WINESERVER"], "-w"], env=self.env)


class Installer(unittest.TestCase):
    def test_files(self):
        """It holds files.txt, each file the zip's of the same target; its
        upgrade code is its target's, and its product and package codes are
        its own among the release's installers."""
        arch, package = support.package_under_test("msi")
        support.package_has(self, "msi", arch, package)
        work = support.scratch(self)
        zip = os.path.join(FIXTURE.release, support.package_name("windows", arch))
        support.output(["unzip", "-q", zip, "-d", os.path.join(work, "zip")])
        folder = os.path.join(work, "zip", os.path.basename(zip).removesuffix(".zip"))
        files = unpacked(package, work)
        for name in support.files_in(folder):
            self.assertTrue(filecmp.cmp(os.path.join(folder, name), os.path.join(files, name), False),
                            f"{name} is not the zip's")
        pinned(self, arch, package)
        apart(self, release_installers())

    def test_codes_guards(self):
        """The codes' checks, each shown to fail: on the installer with
        another upgrade code; on the next version's with another upgrade or
        component code, or the release's product code; and on installers
        that share one package code."""
        arch, package = support.package_under_test("msi")
        work = support.scratch(self)
        os.mkdir(os.path.join(work, "out"))
        following = later(self, arch, package, work, os.path.join(work, "out"))
        upgrades(self, package, following)
        other = "{00000000-1111-2222-3333-444444444444}"
        mine = codes(package)
        for name, check, message in (
            ("upgrade_code", lambda: pinned(self, arch, changed(
                package, work, f"UPDATE `Property` SET `Value` = '{other}' WHERE `Property` = 'UpgradeCode'")),
             f"the upgrade code {re.escape(other)}, not {arch}'s"),
            ("later_upgrade_code", lambda: upgrades(self, package, changed(
                following, work, f"UPDATE `Property` SET `Value` = '{other}' WHERE `Property` = 'UpgradeCode'")),
             "another upgrade code than"),
            ("later_component_code", lambda: upgrades(self, package, changed(
                following, work, f"UPDATE `Component` SET `ComponentId` = '{other}' WHERE `Component` = 'Programs'")),
             "another component code than"),
            ("later_product_code", lambda: upgrades(self, package, changed(
                following, work,
                f"UPDATE `Property` SET `Value` = '{mine['product']}' WHERE `Property` = 'ProductCode'")),
             "one product code for"),
            ("one_package_code", lambda: apart(self, [changed(installer, work, revision=other)
                                                      for installer in release_installers() + [following]]),
             "one package code for"),
        ):
            with self.subTest(name), self.assertRaisesRegex(AssertionError, message):
                check()

    def test_path_guards(self):
        """The PATH checks, shown to fail on what reg query would show after
        a step gone wrong: an entry left by the removal, the ';' before it
        left, the type changed; the folder twice, or last; and no PATH at
        all, when reg query wrote nothing."""
        outputs = os.path.join(FIXTURES, "path")
        before = os.path.join(outputs, "before.txt")
        for check, name in ((removed, "entry_left"), (removed, "stray_separator"), (removed, "type_changed"),
                            (installed, "twice"), (installed, "appended"), (removed, "nothing")):
            after = os.devnull if name == "nothing" else os.path.join(outputs, name + ".txt")
            what = f"{check.__name__}: before.txt to {os.path.basename(after)}"
            message = "null: no PATH in what reg query wrote" if name == "nothing" else f"{name}.txt: PATH is '"
            with self.subTest(name), self.assertRaisesRegex(AssertionError, f"{check.__name__}: before.txt to "
                                                                            f"{message}"):
                check(self, what, before, after)

    def test_run(self):
        """By the msiexec lines of README.TXT as the zip of its target holds
        it (the README's the same), run as written: installed into a new
        prefix, beside another product listed for removal: its files in
        place, PATH its folder and then what it was, the programs found by
        name on faked dates; installed again; removed, the other product
        left; then with another PATH, upgraded to the next version built
        here by that one's own line, and removed by the release's lines
        after another program's entry came before ours: PATH each time
        exactly what it must be, its type kept."""
        arch, package = support.package_under_test("msi")
        work = support.scratch(self)
        release = os.path.basename(package)
        # What the users' texts tell them to run, one block that installs
        # this package and one that removes whatever version is installed,
        # typed into a Command Prompt; the README's are the 64-bit text's.
        install, remove = msiexec_blocks(self, "README.TXT", zip_text(package))
        self.assertEqual(install, f"msiexec /i {release} /qn\n", "README.TXT's line does not install its package")
        readme = os.path.join(FIXTURE.clone, "README.md")
        self.assertEqual([support.readme_block(readme, name) for name in ("msi-install", "msi-remove")],
                         [install.replace(f"-windows-{arch}.msi", "-windows-x86_64.msi"), remove],
                         "the README's msiexec lines are not README.TXT's")
        wine = Wine(self, work)
        shutil.copy(package, wine.drive)
        following = os.path.basename(later(self, arch, package, work, wine.drive))
        upgrades(self, package, wine.file(following))
        install_following, _ = msiexec_blocks(self, f"{following}'s README.TXT",
                                              support.read(os.path.join(unpacked(wine.file(following), work),
                                                                        "README.TXT"), "rb").decode())

        # Installed into the new prefix, whose PATH is REG_EXPAND_SZ and made
        # of %SystemRoot% references, which must stay as they are, beside
        # another product whose name has a blank and whose title holds ours.
        other_product = f"{UNINSTALL}\\Other daytest tool"
        wine.session("install", ("product", f'reg add "{other_product}" /v DisplayName /d "Other daytest tool" /f'),
                     ("before", "REM install"), ("install", install.strip()))
        wine.ended("product")
        wine.ended("install")
        installed(self, "installed", wine.file("before.REG"), wine.file("install.REG"))
        wine.holds("installed", package, work)
        wine.listed("install", package, True)
        # The programs by name, in a new cmd.exe whose PATH comes from the
        # registry, on the rows of one date and zone.
        rows = os.path.join(work, "rows.txt")
        cases = support.read(os.path.join(support.E2E, "tables", "cases.txt")).splitlines(keepends=True)
        support.write(rows, "".join(line for line in cases if line.startswith("2024-03-15 09:00:00 Pacific/Auckland ")))
        result = support.run(["bash", os.path.join(support.E2E, "windows.sh"), "cases", "-", TOP, rows], env=wine.env)
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0, "windows.sh cases in a new cmd.exe, the programs found on PATH")
        # Installed again, which leaves one entry; removed, with its files,
        # its listing and its entry in PATH, and nothing of the other's.
        wine.session("again", ("again", install.strip()))
        wine.ended("again")
        installed(self, "installed again", wine.file("before.REG"), wine.file("again.REG"))
        wine.prompt("remove", remove)
        wine.session("removed", ("removed", "REM removed"))
        removed(self, "removed", wine.file("before.REG"), wine.file("removed.REG"))
        wine.gone("removed")
        wine.listed("removed", package, False)
        self.assertIn("\\Other daytest tool", support.read(wine.file("removed.ARP"), "rb").decode(errors="replace"),
                      "the removal took the other product's listing")

        # A PATH of another type, with a folder that has a blank in its name
        # and a ';' at its end, as other installers and users leave it; the
        # release installed, then upgraded to the next version.
        other = "C:\\windows\\system32;C:\\windows;C:\\Program Files\\Tools;"
        wine.session("upgrade", ("other", f'reg add "%KEY%" /v PATH /t REG_SZ /d "{other}" /f >NUL'),
                     ("older", install.strip()), ("newer", install_following.strip()))
        wine.ended("other")
        wine.ended("older")
        installed(self, "the release installed", wine.file("other.REG"), wine.file("older.REG"))
        wine.ended("newer")
        installed(self, f"upgraded to {following}", wine.file("other.REG"), wine.file("newer.REG"))
        wine.holds("upgraded", wine.file(following), work)
        wine.listed("newer", package, False)
        wine.listed("newer", wine.file(following), True)
        # Another program's folder put before ours: the release's lines,
        # which a user of the release reads, remove the next version, ours
        # alone, and leave the other's.
        wine.session("first", ("first", f'reg add "%KEY%" /v PATH /t REG_SZ /d "C:\\Other;{FOLDER};{other}" /f >NUL'))
        wine.ended("first")
        wine.prompt("last", remove)
        wine.session("gone", ("gone", "REM gone"))
        path_is(self, "removed after another entry came first", wine.file("gone.REG"), f"REG_SZ C:\\Other;{other}")
        wine.gone("removed after the upgrade")
        wine.listed("gone", wine.file(following), False)
        wine.stop()
