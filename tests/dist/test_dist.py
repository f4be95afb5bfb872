"""The release as a whole: how scripts/dist makes it, what it refuses, and
what the release holds. Two builds give the same bytes from another path,
user, umask, zone, locale, host and date; the release holds the files that
targets.txt names and SHA256SUMS over them; scripts/dist refuses what it
must before it builds, and a signal stops all of it; the DOS and Windows
texts keep their form; the README's install lines run as they stand.
Each package's own checks are its kind's (packaging/KIND/check.py); its
signatures and repositories, test_repos.py's.
"""
import filecmp
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import support
from support import BASE_URL, FIXTURE, FIXTURES, LOCK, TOP, package_name


# Two builds, the same bytes.


def tree_files(directory):
    """The files and links under DIRECTORY but the lock, sorted."""
    found = []
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            if name != LOCK and (os.path.islink(path) or not os.path.isdir(path)):
                found.append(os.path.relpath(path, directory))
    return sorted(found)


def reproducible(test, ours, theirs):
    """THEIRS, another build's directory, holds the same files as OURS, file
    for file and byte for byte, SHA256SUMS among them, and the same links;
    never OURS itself. Each may be a release, or a directory of them (but for
    the lock, which names its holder)."""
    test.assertFalse(os.path.samefile(ours, theirs), f"{theirs} is {ours}: a build compared with itself")
    mine, other = tree_files(ours), tree_files(theirs)
    test.assertTrue(mine, f"no file in {ours}")
    with support.Expectations() as expect:
        differ = [f"< {name}" for name in mine if name not in other]
        differ += [f"> {name}" for name in other if name not in mine]
        expect(not differ, f"a second build elsewhere gave other files: {' '.join(differ)}")
        for name in sorted(set(mine) & set(other)):
            one, two = os.path.join(ours, name), os.path.join(theirs, name)
            if os.path.islink(one) or os.path.islink(two):
                expect(os.path.islink(one) and os.path.islink(two) and os.readlink(one) == os.readlink(two),
                       f"a second build elsewhere gave another link {name}")
            elif not filecmp.cmp(one, two, shallow=False):
                # Where in them: diffoscope takes them apart.
                said = support.run(["diffoscope", "--text", "-", one, two])
                print("\n".join((said.stdout + said.stderr).splitlines()[:60]))
                expect(False, f"a second build elsewhere gave other bytes for {name}:")


class Reproducible(unittest.TestCase):
    def test_reproducible(self):
        """The release and its repositories, every file and link."""
        reproducible(self, FIXTURE.published, os.path.join(FIXTURE.elsewhere, "dist"))

    def test_guards(self):
        """Shown to fail on two release directories that differ, one holding
        a file more and another's bytes for a file they share, and on one
        directory given twice."""
        releases = os.path.join(FIXTURES, "release")
        for name, second, message in (
            ("other_files", "b", "other files: > extra.txt"),
            ("other_bytes", "b", "other bytes for two.txt:"),
            ("itself", "a", "a build compared with itself"),
        ):
            with self.subTest(name), self.assertRaisesRegex(AssertionError, message):
                reproducible(self, releases + "-a", releases + "-" + second)


# What the release holds.


def package_readme(package):
    """The README in a Linux package."""
    name = os.path.basename(package)
    if name.endswith(".deb"):
        argv = ["sh", "-c", 'dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/daytest/README.md.gz | gunzip',
                "sh", package]
    elif name.endswith(".rpm"):
        argv = ["sh", "-c", 'rpm2cpio "$1" | cpio -i --quiet --to-stdout ./usr/share/doc/daytest/README.md', "sh",
                package]
    else:
        argv = ["tar", "-xzOf", package, f"{name.removesuffix('.tar.gz')}/share/doc/daytest/README.md"]
    return support.run(argv).stdout


def sums_line(test, dist, readme, work):
    """The README's line that checks a download against SHA256SUMS, run as it
    stands in a directory that holds SHA256SUMS and the one file of the
    release it names, by GNU's sh and tools and by BusyBox's sh with its
    sha256sum and grep: it says the file's name and OK; with the file damaged
    it fails, and says so."""
    line = support.readme_block(readme, "sums").rstrip("\n")
    names = [name for name in support.files_in(dist) if name in line and name != "SHA256SUMS"]
    test.assertEqual(len(names), 1, f"the line does not name one file of the release: {line}")
    name = names[0]
    tools = os.path.join(work, "busybox")
    os.makedirs(tools)
    for tool in ("sh", "sha256sum", "grep"):
        os.symlink(shutil.which("busybox"), os.path.join(tools, tool))
    for shell in ("/bin/sh", os.path.join(tools, "sh")):
        for damaged in (False, True):
            one = os.path.join(work, "one")
            shutil.rmtree(one, ignore_errors=True)
            os.mkdir(one)
            for file in ("SHA256SUMS", name):
                shutil.copy(os.path.join(dist, file), one)
            if damaged:
                support.write(os.path.join(one, name), "\n", "a")
            result = subprocess.run([shell, "-c", line], cwd=one, env={"PATH": os.path.dirname(shell)},
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
            said = result.stdout.rstrip("\n")
            if damaged:
                test.assertTrue(result.returncode != 0 and said.startswith(f"{name}: FAILED"),
                                f"{shell}: {line}, with {name} damaged: status {result.returncode}, '{said}'")
            else:
                test.assertTrue(result.returncode == 0 and said == f"{name}: OK",
                                f"{shell}: {line}: status {result.returncode}, '{said}', expected '{name}: OK'")


def release(test, dist, version, work):
    """The release: the files that targets.txt names, each kind's package of
    each target's architecture and the sources, and SHA256SUMS over them,
    which a user who downloaded one file checks as the README says, and its
    signature, and the Arch Linux packages' (the RPMs carry theirs); in every
    Linux package the users' README, the README of the release's commit,
    never the developers' guide; and in every package the ISC licence."""
    want = [package_name("source", "-", version), "SHA256SUMS", "SHA256SUMS.asc"]
    for kind, arch in support.packages(FIXTURE.clone):
        want.append(package_name(kind, arch, version))
        if kind == "arch":
            want.append(package_name(kind, arch, version) + ".sig")
    names = [name for name in support.files_in(dist) if not name.startswith(".")]
    test.assertEqual(names, sorted(want), "the release's files")
    result = support.run(["sha256sum", "--quiet", "--strict", "-c", "SHA256SUMS"], cwd=dist)
    test.assertEqual(result.returncode, 0, f"SHA256SUMS does not hold: {result.stdout}")
    readme = os.path.join(work, "README.md")
    support.write(readme, support.committed("README.md"))
    sums_line(test, dist, readme, work)
    for name in names:
        if name.endswith((".deb", ".rpm")) or re.search(r"-linux-.*\.tar\.gz$", name):
            test.assertEqual(package_readme(os.path.join(dist, name)), support.read(readme),
                             f"{name}: its README is not README.md")
    for name in names:
        if not (name.startswith("SHA256SUMS") or name.endswith(".sig")):
            support.carries_licence(test, os.path.join(dist, name), work)


def faulty_release(dist, work, change):
    """A copy of the release whose host tarball CHANGE (a function given its
    unpacked tree) changed, its SHA256SUMS made again."""
    copy = os.path.join(work, "faulty")
    shutil.copytree(dist, copy)
    tarball = package_name("tarball", support.host_processor())
    top = tarball.removesuffix(".tar.gz")
    support.output(["tar", "-xzf", os.path.join(dist, tarball), "-C", work])
    change(os.path.join(work, top))
    support.output(["tar", "-C", work, "-czf", os.path.join(copy, tarball), top])
    os.remove(os.path.join(copy, "SHA256SUMS"))
    names = [name for name in support.files_in(copy) if name != "SHA256SUMS.asc"]
    support.write(os.path.join(copy, "SHA256SUMS"), support.output(["sha256sum", "--", *names], cwd=copy))
    return copy


class Release(unittest.TestCase):
    def test_release(self):
        release(self, FIXTURE.release, FIXTURE.version, support.scratch(self))

    def test_guards(self):
        """Shown to fail on the release with its host tarball's LICENSE
        taken away, which no file list can hide it from, and with its README
        the developers' guide."""
        doc = os.path.join("share", "doc", "daytest")
        for name, change, message in (
            ("licence_nowhere", lambda tree: os.remove(os.path.join(tree, doc, "LICENSE")),
             "linux-[a-z0-9_]*.tar.gz carries no ISC licence"),
            ("developers_readme",
             lambda tree: shutil.copy(os.path.join(TOP, "HACKING.md"), os.path.join(tree, doc, "README.md")),
             "linux-[a-z0-9_]*.tar.gz: its README is not README.md"),
        ):
            with self.subTest(name):
                work = support.scratch(self)
                copy = faulty_release(FIXTURE.release, work, change)
                with self.assertRaisesRegex(AssertionError, message):
                    release(self, copy, FIXTURE.version, work)


# The addresses and the maintainer that the packages name.

class Shipped(unittest.TestCase):
    def test_fields(self):
        """The full release names the test's base URL and the maintainer of
        its key's user ID, in every package, the .deb's Maintainer, the RPMs'
        URL and Packager, the Arch Linux package's url and packager and the
        FreeDOS package's Primary-site and Maintained-by."""
        support.shipped(self, FIXTURE.release, BASE_URL, support.MAINTAINER)

    def test_guards(self):
        """Shown to fail on each kind's fields, with the defaults expected of
        them, as an unsigned release names them."""
        for what, url, maintainer, names in (
            ("maintainer", BASE_URL, "the daytest authors <daytest@example.org>",
             (r"_amd64\.deb: Maintainer", r"\.rpm: Packager", r"\.pkg\.tar\.zst: packager",
              r"daytest\.zip: Maintained-by")),
            ("address", "https://example.org/daytest", support.MAINTAINER,
             (r"\.rpm: URL", r"\.pkg\.tar\.zst: url", r"daytest\.zip: Primary-site")),
        ):
            with self.subTest(what):
                with self.assertRaises(AssertionError) as raised:
                    support.shipped(self, FIXTURE.release, url, maintainer)
                for name in names:
                    self.assertRegex(str(raised.exception), name + " is '")


# The DOS and Windows texts and names.


def texts(test, dist, work):
    """Every DOS and Windows text of the release's zips and floppy: CR LF,
    ASCII, 80 columns."""
    for kind, arch in support.packages(FIXTURE.clone):
        package, into = os.path.join(dist, package_name(kind, arch)), os.path.join(work, kind)
        if kind in ("windows", "freedos", "floppy"):
            os.makedirs(into, exist_ok=True)
        if kind in ("windows", "freedos"):
            support.output(["unzip", "-q", package, "-d", into])
        elif kind == "floppy":
            support.output(["mcopy", "-i", package, "::*.TXT", "::*.BAT", into + "/"])
    found = []
    for pattern in ("windows/*/*.TXT", "freedos/APPINFO/*", "freedos/DOC/DAYTEST/*", "floppy/*"):
        found += sorted(glob.glob(os.path.join(work, pattern)))
    test.assertTrue(found, f"no DOS or Windows text in {dist}")
    for path in found:
        with test.subTest(os.path.relpath(path, work)):
            support.dos_text(test, path)


def dos_names(test, package):
    """Every name in the package is one that DOS keeps as it is: at most
    eight characters, and three after one dot, in upper case."""
    names = support.package_files(package)
    test.assertTrue(names, f"{package}: no file in it")
    for name in names:
        for part in name.split("/"):
            test.assertRegex(part, r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$",
                             f"{os.path.basename(package)}: {name}: {part} is no 8.3 name")


class Texts(unittest.TestCase):
    def test_texts(self):
        texts(self, FIXTURE.release, support.scratch(self))

    def test_without_the_deb(self):
        """The texts read the DOS and Windows packages alone: so does a
        directory of those, without the .deb."""
        work = support.scratch(self)
        alone = os.path.join(work, "alone")
        os.mkdir(alone)
        for name in support.files_in(FIXTURE.release):
            if name.endswith((".zip", ".img")):
                shutil.copy(os.path.join(FIXTURE.release, name), alone)
        texts(self, alone, os.path.join(work, "texts"))

    def test_guards(self):
        """The checks of one text, each shown to fail on a fixture: that it
        fits one DOS screen, on a text too long and one too wide; that it ends
        every line with CR LF, on a line that ends in LF alone, an empty one,
        a CR inside a line and a last line with no line end."""
        for check, name, message in (
            (support.screen, "tall", "lines"),
            (support.screen, "wide", "columns"),
            (support.dos_text, "lf_line", "does not end with CR LF"),
            (support.dos_text, "lf_empty_line", "does not end with CR LF"),
            (support.dos_text, "cr_alone", "a CR that ends no line"),
            (support.dos_text, "no_last_line_end", "the last line does not end with CR LF"),
        ):
            with self.subTest(name), self.assertRaisesRegex(AssertionError, f"{name}.txt: .*{message}"):
                check(self, os.path.join(FIXTURES, name + ".txt"))

    def test_dos_names(self):
        """Every name on the floppy and in the FreeDOS package is one that DOS
        keeps."""
        for kind in ("floppy", "freedos"):
            with self.subTest(kind):
                dos_names(self, os.path.join(FIXTURE.release, package_name(kind, "-")))

    def test_dos_names_guard(self):
        """The Windows zip's long names show the check failing."""
        zip = os.path.join(FIXTURE.release, package_name("windows", "x86_64"))
        with self.assertRaisesRegex(AssertionError, r": daytest-[^ ]*-windows-x86_64 is no 8\.3 name"):
            dos_names(self, zip)


# The README's install and remove lines of the .deb and the tarball, run as
# they stand in a throwaway root.


def host_package(kind):
    """The file of KIND's package that the host's rows ship."""
    presets = support.host_rows(FIXTURE.clone)
    rows = support.target_rows("preset", "packages", source=FIXTURE.clone)
    found = [name.split(":")[1] for preset, names in rows if preset in presets for name in names.split(",")
             if name.startswith(kind + ":")]
    if len(found) != 1:
        raise AssertionError(f"the host's rows ship {len(found)} packages of {kind}, not one")
    return package_name(kind, found[0])


def run_lines(test, what, block, work, stop=True, cwd=None):
    """BLOCK, the README's lines, as a user runs them, in WORK (or CWD),
    stopping at the first that fails (unless STOP is False, for a block
    whose program answers 1); a user answers yes to the question that apt
    asks before it removes a package. What they wrote, in WORK/log."""
    log = os.path.join(work, "log")
    with open(log, "w") as file:
        result = subprocess.run(["bash", "-e" if stop else "+e", "-c", block], cwd=cwd or work, input="y\n", text=True,
                                env={"PATH": os.environ["PATH"], "HOME": "/root"}, stdout=file,
                                stderr=subprocess.STDOUT, check=False)
    test.assertEqual(result.returncode, 0, f"{what}: status {result.returncode}: {support.tail(support.read(log))}")


def installed_as(test, program, page, path=None):
    """dayofmonth is found on the PATH at PROGRAM, and man finds dayofmonth(1)
    at PAGE."""
    path = path or os.environ["PATH"]
    found = shutil.which("dayofmonth", path=path)
    test.assertEqual(found, program, f"dayofmonth found at '{found}', expected {program}")
    said = support.run(["man", "-w", "dayofmonth"], env=support.environment(PATH=path)).stdout.strip()
    test.assertTrue(said and os.path.realpath(said) == page, f"man -w dayofmonth: '{said}', expected {page}")


def deb_lines(test, readme, work):
    """apt installs the .deb and removes it, as the README's lines say,
    leaving /usr and /etc as they were."""
    install, remove = support.readme_block(readme, "deb-install"), support.readme_block(readme, "deb-remove")
    before = support.listing("/usr", "/etc")
    run_lines(test, "the .deb's install lines", install, work)
    installed_as(test, "/usr/bin/dayofmonth", "/usr/share/man/man1/dayofmonth.1.gz")
    run_lines(test, "the .deb's remove lines", remove, work)
    support.same_tree(test, "the .deb's remove lines", before, "/usr", "/etc")


def tarball_unpacked(test, readme, work):
    """The tarball's programs run where it is unpacked, as the README's lines
    unpack it: the one it runs prints what the line says."""
    block = support.readme_block(readme, "tarball-run")
    want = re.findall(r" # prints (.*)$", block, re.M)
    run_lines(test, "the tarball's lines that unpack it and run a program", block, work, stop=False)
    got = support.read(os.path.join(work, "log")).rstrip("\n")
    test.assertTrue(want and got == want[0], f"the unpacked program printed '{got}', expected '{want}'")


def prefix(test, kind):
    """/usr/local, a new tmpfs over the throwaway root's, as Debian's
    base-files makes it on a new system (stock), empty, or stock with another
    program's manual page in share/man/man1 (beside)."""
    support.output(["mount", "-t", "tmpfs", "-o", "mode=0755", "daytest-prefix", "/usr/local"])
    test.addCleanup(support.run, ["umount", "/usr/local"])
    if kind != "empty":
        support.output(["sh", "/var/lib/dpkg/info/base-files.postinst", "configure"],
                       env=support.environment(DPKG_ROOT=""))
        test.assertTrue(os.path.isdir("/usr/local/share/man"), "base-files made no /usr/local/share/man")
    if kind == "beside":
        os.makedirs("/usr/local/share/man/man1")
        support.write("/usr/local/share/man/man1/other.1", ".TH OTHER 1\n")


def tarball_lines(test, readme, work, kind):
    """The tarball's lines install its programs into /usr/local of KIND
    (prefix) and remove them, leaving it as they found it."""
    prefix(test, kind)
    before = support.listing("/usr/local")
    tarball = host_package("tarball").removesuffix(".tar.gz")
    run_lines(test, f"the tarball's install lines, /usr/local {kind}", support.readme_block(readme, "tarball-install"),
              work)
    installed_as(test, "/usr/local/bin/dayofmonth", "/usr/local/share/man/man1/dayofmonth.1.gz")
    test.assertTrue(filecmp.cmp("/usr/local/bin/dayofweek", os.path.join(work, tarball, "bin", "dayofweek"), False),
                    "/usr/local/bin/dayofweek is not the tarball's")
    run_lines(test, f"the tarball's remove lines, /usr/local {kind}", support.readme_block(readme, "tarball-remove"),
              work, cwd=os.path.join(work, tarball))
    support.same_tree(test, f"the tarball's remove lines, /usr/local {kind}", before, "/usr/local")
    support.output(["umount", "/usr/local"])


def later_readme(readme, work):
    """The README of the next version, as its release makes it (its file
    names), in WORK."""
    version, following = FIXTURE.version, support.next_version(FIXTURE.version)
    path = os.path.join(work, f"README-{following}.md")
    support.write(path, re.sub(rf"daytest([-_]){re.escape(version)}", rf"daytest\g<1>{following}", support.read(readme)))
    return path


def tarball_upgrade(test, readme, work, over=False):
    """On a stock /usr/local, the tarball of the release installed by its
    README's lines, then the next version's (the later release's) as the
    next README says to upgrade: the removal lines in the directory of the
    version installed, then its install lines; its removal then leaves
    /usr/local as it was. OVER: the next one's install lines run over the
    first, as a README that says nothing of an upgrade leaves it."""
    prefix(test, "stock")
    before = support.listing("/usr/local")
    following = support.next_version(FIXTURE.version)
    new = later_readme(readme, work)
    tarball = host_package("tarball").removesuffix(".tar.gz")
    later = os.path.join(FIXTURE.later, support.release_name(following), host_package("tarball").replace(
        FIXTURE.version, following))
    support.output(["tar", "-xzf", later, "-C", work])
    newer = tarball.replace(FIXTURE.version, following)
    run_lines(test, "the first tarball's install lines", support.readme_block(readme, "tarball-install"), work)
    if not over:
        run_lines(test, "the next README's remove lines, in the first one's directory",
                  support.readme_block(new, "tarball-remove"), work, cwd=os.path.join(work, tarball))
    run_lines(test, "the next tarball's install lines", support.readme_block(new, "tarball-install"), work)
    test.assertTrue(filecmp.cmp("/usr/local/bin/dayofweek", os.path.join(work, newer, "bin", "dayofweek"), False),
                    "/usr/local/bin/dayofweek is not the next tarball's")
    run_lines(test, "the next tarball's remove lines", support.readme_block(new, "tarball-remove"), work,
              cwd=os.path.join(work, newer))
    support.same_tree(test, "the tarball upgraded, then removed", before, "/usr/local")
    support.output(["umount", "/usr/local"])


def profile_finds():
    """Where dayofmonth is in a login shell of root's, with the PATH that
    ~/.profile as Debian gives it makes."""
    return support.run(["sh", "-c", ". /etc/skel/.profile >/dev/null 2>&1; command -v dayofmonth"],
                       env={"HOME": "/root", "PATH": "/usr/bin:/bin"}).stdout.strip()


def tarball_user_lines(test, readme, work):
    """For one user, the tarball's lines install into ~/.local, where that
    user's ~/.profile and man find them, and the removal leaves no file (the
    directories, which are the user's, may stay)."""
    support.output(["mount", "-t", "tmpfs", "-o", "mode=0700", "daytest-home", "/root"])
    before = support.listing("/root")
    run_lines(test, "the tarball's install lines for one user", support.readme_block(readme, "tarball-user-install"),
              work)
    want = "/root/.local/bin/dayofmonth"
    test.assertEqual(profile_finds(), want, "for one user, ~/.profile puts dayofmonth elsewhere")
    installed_as(test, want, "/root/.local/share/man/man1/dayofmonth.1.gz", "/root/.local/bin:" + os.environ["PATH"])
    run_lines(test, "the tarball's remove lines for one user", support.readme_block(readme, "tarball-user-remove"),
              work)
    changed = [line for line in support.changes(before, support.listing("/root"))
               if not re.match(r"^> /root/\.local[^ ]* d ", line)]
    test.assertFalse(changed, f"the tarball's remove lines for one user: changed {' '.join(changed)}")


def lines_work(test):
    """A work directory in the throwaway root with the host's .deb and
    tarball, those of the small release, and a sudo."""
    work = support.scratch(test)
    release = os.path.join(FIXTURE.small, support.release_name(FIXTURE.version))
    for kind in ("deb", "tarball"):
        shutil.copy(os.path.join(release, host_package(kind)), work)
    support.sudo_stand_in()
    return work


class InstallLines(unittest.TestCase):
    @support.isolated(root=True)
    def test_install_lines(self):
        """In the throwaway root, as root: apt installs the .deb and removes
        it. The tarball's programs run where it is unpacked; its lines
        install them into /usr/local and remove them, where /usr/local is
        stock, empty, and beside another manual page, leaving it as they
        found it, and upgrade them to the next version (the later
        release's) on a stock one; and for one user, into ~/.local."""
        readme = os.path.join(FIXTURE.clone, "README.md")
        work = lines_work(self)
        with self.subTest("deb"):
            deb_lines(self, readme, work)
        tarball_unpacked(self, readme, work)
        for kind in ("stock", "empty", "beside"):
            with self.subTest(kind):
                tarball_lines(self, readme, work, kind)
        with self.subTest("upgrade"):
            tarball_upgrade(self, readme, work)
        tarball_user_lines(self, readme, work)

    @support.isolated(root=True)
    def test_guards(self):
        """Shown to fail on a README without the .deb's lines, whose tarball
        lines remove the /usr/local/share/man that Debian made, and leave
        behind in an empty /usr/local what they made; and on the next
        tarball installed over the first, whose removal leaves the
        directory that the first made."""
        readme = os.path.join(FIXTURES, "README-install.md")
        work = lines_work(self)
        with self.subTest("without_deb_lines"), self.assertRaisesRegex(AssertionError, "no block marked 'deb-install'"):
            deb_lines(self, readme, work)
        tarball_unpacked(self, readme, work)
        for kind, message in (("stock", "stock: changed < /usr/local/share/man d"),
                              ("empty", "empty: changed > /usr/local/bin d")):
            with self.subTest(kind), self.assertRaisesRegex(AssertionError, message):
                tarball_lines(self, readme, work, kind)
        # The release's README, its next version installed over the first.
        readme = os.path.join(FIXTURE.clone, "README.md")
        with self.subTest("over"), self.assertRaisesRegex(AssertionError,
                                                          "removed: changed > /usr/local/share/man/man1 d"):
            tarball_upgrade(self, readme, work, over=True)


# HACKING.md's recipe of the releaser's key.


def key_recipe(test, block):
    """BLOCK, the lines that make the releaser's key, run as written in a
    clone of the checkout with no terminal (a session of its own, nothing on
    its input), HOME and TMPDIR the test's: they end with 0 and print one
    fingerprint, that of the one secret key in ~/daytest-key.asc, which is
    the user's alone (0600), signs without a passphrase and names the
    releaser as git knows them (the packages' maintainer); and they leave
    nothing in the checkout, nothing in TMPDIR, and no agent."""
    # gpg's sockets are in its home, whose path must be short: in /tmp.
    work = tempfile.mkdtemp(prefix="daytest-recipe.", dir="/tmp")
    test.addCleanup(shutil.rmtree, work, ignore_errors=True)
    clone, home, tmp = (os.path.join(work, name) for name in ("clone", "home", "tmp"))
    support.git("clone", "-q", TOP, clone)
    os.mkdir(home)
    os.mkdir(tmp)
    releaser = "Ada Releaser <ada@daytest.test>"
    support.write(os.path.join(home, ".gitconfig"), "[user]\n\tname = Ada Releaser\n\temail = ada@daytest.test\n")
    result = subprocess.run(["setsid", "-w", "bash", "-e", "-c", block], cwd=clone, stdin=subprocess.DEVNULL,
                            env={"PATH": os.environ["PATH"], "HOME": home, "TMPDIR": tmp}, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    test.addCleanup(support.none_left, test, work)
    test.assertEqual(result.returncode, 0, f"the key's lines: status {result.returncode}: {support.tail(result.stderr)}")
    key = os.path.join(home, "daytest-key.asc")
    test.assertTrue(os.path.isfile(key), "the key's lines made no ~/daytest-key.asc")
    mode = os.stat(key).st_mode & 0o777
    test.assertEqual(mode, 0o600, f"~/daytest-key.asc is {mode:04o}: readable by others")
    with support.GpgHome(os.path.join(work, "check")) as check:
        check.gpg("--import", key)
        secret = [line.split(":")[9] for line in check.gpg("--with-colons", "--list-secret-keys").splitlines()
                  if line.startswith("fpr:")]
        test.assertEqual(len(secret), 1, f"~/daytest-key.asc holds {len(secret)} secret keys")
        test.assertEqual(result.stdout.strip(), secret[0], "the fingerprint printed is not the key's")
        users = [line.split(":")[9] for line in check.gpg("--with-colons", "--list-secret-keys").splitlines()
                 if line.startswith("uid:")]
        test.assertEqual(users, [releaser], "the key does not name the releaser as git knows them")
        support.write(os.path.join(work, "signed"), "daytest\n")
        check.gpg("--pinentry-mode", "loopback", "--passphrase", "", "--detach-sign", os.path.join(work, "signed"))
    test.assertEqual(support.git("-C", clone, "status", "--porcelain", "--ignored"), "", "the lines left files in "
                     "the checkout")
    test.assertEqual(support.files_in(tmp), [], "the lines left their gpg home in TMPDIR")


class Recipe(unittest.TestCase):
    def test_signing_key(self):
        """HACKING.md's lines that make the releaser's key."""
        key_recipe(self, support.readme_block(os.path.join(TOP, "HACKING.md"), "signing-key"))

    def test_guards(self):
        """key_recipe shown to fail on the recipe as it was, which asks the
        terminal for a passphrase and puts the key in the checkout, on the
        lines without their umask, whose key others can read, and on a key
        that names the project's placeholder instead of the releaser."""
        lines = support.readme_block(os.path.join(TOP, "HACKING.md"), "signing-key")
        for what, block, message in (
            ("at a terminal, into the checkout",
             "gpg --quick-gen-key 'daytest <daytest@example.org>' ed25519 sign never\n"
             "gpg --armor --export-secret-keys >key.asc\n", "status 2: .*/dev/tty"),
            ("without the umask", lines.replace("umask 077\n", ""), "daytest-key.asc is 06[0-4][0-4]: readable"),
            ("naming a placeholder",
             re.sub(r'--quick-gen-key "[^"]*"', "--quick-gen-key 'daytest <daytest@example.org>'", lines, count=1),
             "does not name the releaser"),
        ):
            with self.subTest(what), self.assertRaisesRegex(AssertionError, message):
                key_recipe(self, block)


# What scripts/dist refuses.


def dist_run(test, what, want, message, directory, *args, work, env, cwd=None, built=False):
    """The release commit's scripts/dist ARGS, in the environment ENV, ends
    with status WANT and says MESSAGE (a regular expression) on stderr, or on
    stdout for the status 0, before anything is built (a cmake that the PATH
    names first says so, and fails), leaving DIRECTORY and TMPDIR as they
    were; or, if BUILT, once all that it checks first has passed, at that
    cmake (DIRECTORY then holds the lock)."""
    tmp = env.get("TMPDIR", "/tmp")
    log = os.path.join(work, "built")
    before, tmp_before = support.listing(directory), support.listing(tmp)
    if os.path.exists(log):
        os.remove(log)
    env = dict(env, PATH=os.path.join(FIXTURES, "refused") + ":" + env["PATH"], TEST_CMAKE_LOG=log)
    result = support.run(["bash", os.path.join(FIXTURE.clone, "scripts", "dist"), "--no-setup", *args], env=env, cwd=cwd)
    said = result.stdout if want == 0 else result.stderr
    test.assertEqual(result.returncode, want, f"{what}: status {result.returncode}, not {want}: {result.stderr}")
    if message:
        test.assertRegex(said, message, f"{what}: not said")
    if built:
        test.assertTrue(os.path.exists(log), f"{what}: refused before the build: {support.tail(result.stderr)}")
        lock = os.path.join(directory, LOCK) + " "
        changed = support.changes([line for line in before if not line.startswith(lock)],
                                  [line for line in support.listing(directory) if not line.startswith(lock)])
        test.assertFalse(changed, f"{what}: DIR: changed {' '.join(changed)}")
    else:
        test.assertFalse(os.path.exists(log), f"{what}: cmake run")
        support.same_tree(test, f"{what}: DIR", before, directory)
    support.same_tree(test, f"{what}: TMPDIR", tmp_before, tmp)


class LockHolder:
    """A shell that holds DIRECTORY's lock as another dist would, until it
    is closed."""

    def __init__(self, directory):
        self.process = subprocess.Popen(
            ["bash", "-c", 'publisher=test; . "$1" && publish_lock "$2" && echo $$ && read -r _', "another-dist",
             os.path.join(TOP, "packaging", "publish.sh"), directory],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.pid = self.process.stdout.readline().strip()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.communicate("\n")


class Refusals(unittest.TestCase):
    @support.isolated()
    def test_refusals(self):
        """What scripts/dist refuses before it builds anything, each saying
        why and leaving DIR and TMPDIR as they were: its usage, a DIR that
        another dist holds, a TMPDIR that is missing, too small, read-only
        (DIR not made), DIR or inside it (by its name, or through a link to
        either), a DIR that is read-only; a DAYTEST_BASE_URL that is no one
        URL, a DAYTEST_MAINTAINER that is no 'Name <address>', a signed
        release's default base URL or maintainer; a DAYTEST_SIGNING_KEY that
        is missing (a relative one is the caller's), no key, a public key,
        two keys, a key with a passphrase, expired, revoked, not yet valid,
        ECDSA, or readable by others, and a previous key without one. And
        what passes those checks: a relative key in the caller's directory,
        a key younger than the commit, a base URL with its slash, a
        maintainer's name outside ASCII. In a mount namespace of its own,
        for the small and read-only directories."""
        work = support.scratch(self)
        refused, tmp = os.path.join(work, "refused"), os.path.join(work, "tmp")
        for name in ("refused", "tmp", "small", "ro", "rotmp", "cwd"):
            os.mkdir(os.path.join(work, name))
        env = support.environment(TMPDIR=tmp, DAYTEST_SIGNING_KEY=None, DAYTEST_PREVIOUS_SIGNING_KEY=None,
                                  DAYTEST_BASE_URL=None, DAYTEST_MAINTAINER=None)
        cwd = os.path.join(work, "cwd")

        def refuses(what, message, *args, want=1, directory=refused, cwd=None, built=False, **changes):
            with self.subTest(what):
                dist_run(self, what, want, message, directory, *args, work=work, env=dict(env, **changes), cwd=cwd,
                         built=built)

        refuses("--help", r"(?m)^usage: scripts/dist \[--no-setup\] \[DIR\]$", "--help", want=0, directory=cwd,
                cwd=cwd)
        self.assertEqual(support.files_in(cwd), [], "--help made files")
        refuses("an option that is none", "no option -x", "-x", refused, want=2)
        refuses("two directories", "(?m)^usage: ", refused, refused, want=2)
        with LockHolder(refused) as holder:
            refuses("a directory that another dist holds",
                    rf"refused is being published into by process {holder.pid} \(bash -c .* another-dist .*\): try again",
                    refused)
        refuses("a TMPDIR that is missing", r"TMPDIR \(.*/missing\) is no directory", refused,
                TMPDIR=os.path.join(work, "missing"))
        support.output(["mount", "-t", "tmpfs", "-o", "size=8m", "daytest-small", os.path.join(work, "small")])
        refuses("a TMPDIR of 8 MiB", r"TMPDIR \(.*/small\) has 8 MiB free, and a release needs [0-9]+ MiB there",
                refused, TMPDIR=os.path.join(work, "small"))
        support.output(["umount", os.path.join(work, "small")])
        refuses("a TMPDIR that is DIR", r"TMPDIR \(.*/refused\) is .*/refused, or inside it", refused, TMPDIR=refused)
        os.mkdir(os.path.join(refused, "tmp"))
        refuses("a TMPDIR inside DIR", r"TMPDIR \(.*/refused/tmp\) is .*/refused, or inside it", refused,
                TMPDIR=os.path.join(refused, "tmp"))
        os.rmdir(os.path.join(refused, "tmp"))
        # The same, however either is named: TMPDIR a link to DIR, and DIR a
        # link to the directory that TMPDIR is in.
        os.symlink(refused, os.path.join(work, "tmp-link"))
        refuses("a TMPDIR that is a link to DIR", r"TMPDIR \(.*/tmp-link\) is .*/refused, or inside it", refused,
                TMPDIR=os.path.join(work, "tmp-link"))
        real = os.path.join(work, "real")
        os.makedirs(os.path.join(real, "tmp"))
        os.symlink(real, os.path.join(work, "dir-link"))
        refuses("a DIR that is a link to where TMPDIR is", r"TMPDIR \(.*/real/tmp\) is .*/dir-link, or inside it",
                os.path.join(work, "dir-link"), directory=real, TMPDIR=os.path.join(real, "tmp"))
        # A read-only TMPDIR, before DIR is made.
        rotmp, never = os.path.join(work, "rotmp"), os.path.join(work, "never")
        support.output(["mount", "-t", "tmpfs", "-o", "ro", "daytest-rotmp", rotmp])
        refuses("a read-only TMPDIR", r"TMPDIR \(.*/rotmp\) is no directory that this user can write", never,
                directory=never, TMPDIR=rotmp)
        self.assertFalse(os.path.lexists(never), "a read-only TMPDIR: DIR made")
        support.output(["umount", rotmp])
        ro = os.path.join(work, "ro")
        support.output(["mount", "-t", "tmpfs", "-o", "ro", "daytest-ro", ro])
        refuses("a read-only DIR", "ro is not writable", ro, directory=ro)
        refuses("a DIR that cannot be made", "cannot make .*/ro/below", os.path.join(ro, "below"), directory=ro)
        support.output(["umount", ro])

        # DAYTEST_BASE_URL, one URL: refused with a line more, white space,
        # each character that a quoted line or a .repo file would take
        # otherwise, no scheme, another scheme, nothing; taken with a slash at
        # its end.
        for what, url in (("a newline", "file:///srv/daytest\ngpgcheck=0"), ("a space", "file:///srv/day test"),
                          ("a tab", "file:///srv/day\ttest"), ("a quote", "file:///srv/day'test"),
                          ("a double quote", 'file:///srv/day"test'), ("a #", "file:///srv/day#test"),
                          ("a $", "file:///srv/day$test"), ("a backslash", "file:///srv/day\\test"),
                          ("a %", "https://example.org/day%41test"), ("/", "/"), ("ftp", "ftp://example.org/daytest"),
                          ("no host", "https:///daytest"), ("nothing", "")):
            refuses(f"DAYTEST_BASE_URL with {what}", r"DAYTEST_BASE_URL \(.*\) is no URL of https, http or file",
                    refused, DAYTEST_BASE_URL=url)
        refuses("DAYTEST_BASE_URL with its slash", "", refused, built=True, DAYTEST_BASE_URL=BASE_URL + "/")
        for what, maintainer in (("no address", "The Releaser"), ("an address without @", "The Releaser <releaser>"),
                                 ("a quote", "The Releaser's <releaser@example.org>"),
                                 ("a %", "100% Releaser <releaser@example.org>"),
                                 ("a $", "$(id) <releaser@example.org>"),
                                 ("two", "The Releaser <releaser@example.org>, Other <other@example.org>"),
                                 ("a newline", "The Releaser <releaser@example.org>\nX-Other: 1"), ("nothing", "")):
            refuses(f"DAYTEST_MAINTAINER with {what}", r"DAYTEST_MAINTAINER \(.*\) is no 'Name <address>'", refused,
                    DAYTEST_BASE_URL=BASE_URL, DAYTEST_MAINTAINER=maintainer)
        refuses("DAYTEST_MAINTAINER outside ASCII", "", refused, built=True, DAYTEST_BASE_URL=BASE_URL,
                DAYTEST_MAINTAINER="Jörg Müller <joerg@example.org>")
        # A signed release names no default.
        refuses("a signed release at the default base URL",
                r"DAYTEST_BASE_URL is https://example.org/daytest, the default, which no signed release may name",
                refused, DAYTEST_SIGNING_KEY=FIXTURE.key("release"))
        refuses("a signed release by the default maintainer",
                r"the maintainer is the daytest authors <daytest@example.org>, the default", refused,
                DAYTEST_SIGNING_KEY=FIXTURE.key("release"), DAYTEST_BASE_URL=BASE_URL,
                DAYTEST_MAINTAINER="the daytest authors <daytest@example.org>")

        # The releaser's key: a file that is not there, one that is no key, a
        # public key alone, two secret keys, and a key with a passphrase,
        # made here; one that expired after the commit, revoked, made after
        # today, ECDSA, and one that others can read; a relative path, the
        # caller's.
        passphrase, two = os.path.join(work, "passphrase.asc"), os.path.join(work, "two.asc")
        with support.GpgHome(os.path.join(work, "passphrase")) as home:
            home.gpg("--pinentry-mode", "loopback", "--passphrase", "secret", "--quick-gen-key", "with a passphrase",
                     "ed25519", "sign", "never")
            support.write(passphrase, home.gpg("--pinentry-mode", "loopback", "--passphrase", "secret", "--armor",
                                               "--export-secret-keys"))
        support.write(two, support.read(FIXTURE.key("release")) + support.read(FIXTURE.key("other")))
        readable = os.path.join(work, "readable.asc")
        shutil.copy(FIXTURE.key("release"), readable)
        for path, mode in ((passphrase, 0o600), (two, 0o600), (readable, 0o644)):
            os.chmod(path, mode)
        shutil.copy(FIXTURE.key("release"), os.path.join(cwd, "key.asc"))
        for what, key, message in (
            ("a key that is not there", os.path.join(work, "missing.asc"),
             r"DAYTEST_SIGNING_KEY \(.*/missing.asc\) is no file that this user can read"),
            ("a file that is no key", os.path.join(TOP, "README.md"),
             r"DAYTEST_SIGNING_KEY \(.*/README.md\) holds no OpenPGP key that gpg can read"),
            ("a public key", FIXTURE.key("release", "daytest.asc"),
             r"DAYTEST_SIGNING_KEY \(.*/daytest.asc\) holds 0 secret keys"),
            ("two secret keys", two, r"DAYTEST_SIGNING_KEY \(.*/two.asc\) holds 2 secret keys"),
            ("a key with a passphrase", passphrase,
             r"DAYTEST_SIGNING_KEY \(.*/passphrase.asc\): gpg cannot sign with its key, which must have no passphrase"),
            ("a key that expired after the commit", FIXTURE.key("expired"),
             r"DAYTEST_SIGNING_KEY \(.*/expired/secret.asc\): its key [0-9A-F]{40} expired on "),
            ("a revoked key", FIXTURE.key("revoked"), r"DAYTEST_SIGNING_KEY \(.*\): its key [0-9A-F]{40} is revoked"),
            ("a key made after today", FIXTURE.key("future"), r"its key [0-9A-F]{40} is not valid yet"),
            ("an ECDSA key", FIXTURE.key("ecdsa"), r"its key signs with ECDSA, whose signatures take a random number"),
            ("a key that others can read", readable, r"\(.*/readable.asc\) can be read by others \(mode 644\)"),
        ):
            refuses(what, message, refused, DAYTEST_SIGNING_KEY=key, DAYTEST_BASE_URL=BASE_URL)
        refuses("a relative key, the caller's", r"DAYTEST_SIGNING_KEY \(.*/cwd/README.md\) is no file that this user",
                refused, cwd=cwd, DAYTEST_SIGNING_KEY="README.md", DAYTEST_BASE_URL=BASE_URL)
        refuses("a previous key without a key", r"DAYTEST_PREVIOUS_SIGNING_KEY is given without DAYTEST_SIGNING_KEY",
                refused, DAYTEST_PREVIOUS_SIGNING_KEY=FIXTURE.key("release"), DAYTEST_BASE_URL=BASE_URL)
        # What passes: a relative key in the caller's directory, one younger
        # than the commit.
        refuses("a relative key in the caller's directory", "", refused, cwd=cwd, built=True,
                DAYTEST_SIGNING_KEY="key.asc", DAYTEST_BASE_URL=BASE_URL)
        refuses("a key younger than the commit", "", refused, built=True, DAYTEST_SIGNING_KEY=FIXTURE.key("young"),
                DAYTEST_BASE_URL=BASE_URL)

    def test_other_files(self):
        """scripts/dist given a directory with a file of the user's in it,
        from a clone with a change that is not committed, with a CDPATH under
        which its own directory is a decoy's: refused, and the directory left
        as it was."""
        work = support.scratch(self)
        out, tmp, clone = (os.path.join(work, name) for name in ("out", "tmp", "clone"))
        for directory in (out, tmp, os.path.join(work, "decoy", "scripts")):
            os.makedirs(directory)
        support.write(os.path.join(out, "KEEPME"), "mine\n")
        support.git("clone", "-q", TOP, clone)
        support.write(os.path.join(clone, "README.md"), "changed\n", "a")
        result = support.run(["bash", "scripts/dist", "--no-setup", out], cwd=clone,
                             env=support.environment(CDPATH=os.path.join(work, "decoy"), TMPDIR=tmp))
        self.assertNotEqual(result.returncode, 0, "scripts/dist took a directory with another file in it")
        self.assertIn("KEEPME, which is no release", result.stderr, "it did not say why")
        self.assertIn("uncommitted changes are left out", result.stderr,
                      "it did not say that uncommitted changes are left out")
        self.assertEqual(result.stdout, "", "it wrote to stdout")
        self.assertEqual(support.files_in(out), ["KEEPME"], "it changed the directory")
        self.assertEqual(support.read(os.path.join(out, "KEEPME")), "mine\n", "it changed KEEPME")
        self.assertEqual(support.files_in(tmp), [], "it left files in TMPDIR")

    def test_tmpdir_with_space(self):
        """A TMPDIR with white space in it, refused before anything is made."""
        work = support.scratch(self)
        tmp, never = os.path.join(work, "with space"), os.path.join(work, "never")
        os.mkdir(tmp)
        result = support.run(["bash", os.path.join(TOP, "scripts", "dist"), "--no-setup", never],
                             env=support.environment(TMPDIR=tmp))
        self.assertNotEqual(result.returncode, 0, "scripts/dist took a TMPDIR with a space")
        self.assertRegex(result.stderr, "scripts/dist: TMPDIR .* has white space in it")
        self.assertFalse(os.path.lexists(never), "scripts/dist made its directory")
        self.assertEqual(support.files_in(tmp), [], "scripts/dist left files in TMPDIR")

    def test_dangling_link(self):
        """A link to nothing as the directory, refused."""
        work = support.scratch(self)
        dangling = os.path.join(work, "dangling")
        os.symlink("nowhere", dangling)
        result = support.run(["bash", os.path.join(TOP, "scripts", "dist"), "--no-setup", dangling])
        self.assertNotEqual(result.returncode, 0, "scripts/dist took a link to nothing")
        self.assertRegex(result.stderr, "scripts/dist: .*dangling is a symbolic link to nothing")
        self.assertFalse(os.path.lexists(os.path.join(work, "nowhere")), "scripts/dist made what the link names")


def refused(test, what, clone, message, work, env):
    """The clone's scripts/dist refuses its sources, saying MESSAGE, and
    leaves nothing behind but its lock."""
    out, tmp = os.path.join(work, "out"), os.path.join(work, "tmp")
    want = sorted(set(support.files_in(out)) | {LOCK})
    result = support.run(["bash", os.path.join(clone, "scripts", "dist"), "--no-setup", out],
                         env=dict(env, TMPDIR=tmp))
    test.assertEqual(result.returncode, 1, f"{what}: status {result.returncode}: {support.tail(result.stderr)}")
    test.assertIn(message, result.stderr, f"{what}: not said")
    test.assertEqual(support.files_in(out), want, f"{what}: left in DIR")
    test.assertEqual(support.files_in(tmp), [], f"{what}: left in TMPDIR")
    support.none_left(test, tmp)


class Sources(unittest.TestCase):
    def test_unready_sources(self):
        """A new version in a clone of the release commit, refused for what
        its sources lack, before the build: its CHANGELOG.md entry, then a
        README that names the files of the new version, then one that gives
        the repositories at DAYTEST_BASE_URL; then, signed, beside the
        repositories of the release before damaged. The version is one that
        no CHANGELOG.md holds."""
        work = support.scratch(self)
        clone, version = os.path.join(work, "clone"), "99.0.0"
        support.git("clone", "-q", FIXTURE.clone, clone)
        os.mkdir(os.path.join(work, "tmp"))
        cmake = os.path.join(clone, "CMakeLists.txt")
        earlier = re.search(r"(?m)^  VERSION ([0-9.]*)$", support.read(cmake))[1]
        support.write(cmake, re.sub(r"(?m)^  VERSION [0-9.]*$", f"  VERSION {version}", support.read(cmake)))
        support.commit(clone, version)
        env = support.environment(DAYTEST_SIGNING_KEY=None, DAYTEST_BASE_URL=BASE_URL)
        refused(self, "a version without its CHANGELOG.md entry", clone,
                f"CHANGELOG.md: its newest entry is {earlier}'s, not {version}'s: write what {version} brings", work,
                env)
        changelog = os.path.join(clone, "CHANGELOG.md")
        support.write(changelog, re.sub(r"(?m)^## ", f"## {version} - 2099-01-01\n\n- Whatever it brings.\n\n## ",
                                        support.read(changelog), count=1))
        support.commit(clone, f"{version} in CHANGELOG.md")
        refused(self, "a version whose README names the earlier files", clone,
                f"README.md names the files of {earlier}, not of {version}", work, env)
        readme = os.path.join(clone, "README.md")
        support.write(readme, re.sub(rf"daytest([-_]){re.escape(earlier)}", rf"daytest\g<1>{version}",
                                     support.read(readme)))
        support.commit(clone, f"{version} in README.md")
        elsewhere = "https://elsewhere.example/daytest"
        refused(self, "a README that gives the repositories elsewhere than DAYTEST_BASE_URL", clone,
                f", not at {elsewhere}/repo/ (DAYTEST_BASE_URL), where this release goes", work,
                dict(env, DAYTEST_BASE_URL=elsewhere))
        # Signed, beside the repositories of the release before, a file of
        # which has changed since its SHA256SUMS.
        repo = os.path.join(work, "out", f"repo-{earlier}")
        os.mkdir(repo)
        support.write(os.path.join(repo, "daytest.asc"), "the key\n")
        support.write(os.path.join(repo, "SHA256SUMS"), support.output(["sha256sum", "daytest.asc"], cwd=repo))
        support.write(os.path.join(repo, "daytest.asc"), "changed\n", "a")
        refused(self, "the repositories of the release before, damaged", clone,
                f"{repo}, the repositories of the release before, does not verify", work,
                dict(env, DAYTEST_SIGNING_KEY=FIXTURE.key("release")))


class Changelog(unittest.TestCase):
    def made(self, what, want, message, format, version, work):
        """packaging/lib.sh's changelog of WORK/CHANGELOG.md for VERSION ends
        with WANT; it says MESSAGE (a regular expression), or writes its
        changelog, which it returns."""
        result = support.run(
            ["bash", "-c", '. "$1" && changelog "$2" "$3" "$4" "A Packager <packager@example.org>"', "sh",
             os.path.join(TOP, "packaging", "lib.sh"), format, os.path.join(work, "CHANGELOG.md"), version])
        self.assertEqual(result.returncode, want, f"{what}: status {result.returncode}: {result.stderr}")
        if message:
            self.assertRegex(result.stderr, message, f"{what}: not said")
        return result.stdout

    def test_changelog(self):
        """Two entries, with an item that goes on, one with a blank line and a
        %, as Debian's and RPM's tools read them; then what is refused."""
        work = support.scratch(self)
        changelog, made = os.path.join(work, "CHANGELOG.md"), os.path.join(work, "made")
        support.write(changelog, "\n".join(["# Changelog", "", "## 1.1.0 - 2027-03-01", "", "- Two things:", "  one,",
                                            "", "  and 100% the other.", "* Starred.", "", "## 1.0.0 - 2026-12-24",
                                            "", "- The first."]) + "\n")
        support.write(made, self.made("a Debian changelog of two entries", 0, "", "deb", "1.1.0", work))
        parsed = support.output(["dpkg-parsechangelog", "-l", made, "--format", "rfc822", "--all"])
        entries = [(entry["Version"], entry["Timestamp"], entry["Maintainer"]) for entry in support.rfc822(parsed)]
        packager = "A Packager <packager@example.org>"
        self.assertEqual(entries, [("1.1.0-1", str(support.day_epoch("2027-03-01")), packager),
                                   ("1.0.0-1", str(support.day_epoch("2026-12-24")), packager)],
                         "the Debian changelog, as dpkg-parsechangelog reads it")
        lines = support.read(made).splitlines()
        self.assertIn("  * Two things:", lines, "the Debian changelog's items")
        self.assertIn("    and 100% the other.", lines, "the Debian changelog's items")
        spec = os.path.join(work, "daytest.spec")
        support.write(spec, "\n".join(["Name: daytest", "Version: 1.1.0", "Release: 1", "Summary: s", "License: ISC",
                                       "%description", "d", "%changelog", ""])
                      + self.made("an RPM changelog of two entries", 0, "", "rpm", "1.1.0", work))
        got = support.output(["rpmspec", "-q", "--qf", "[%{CHANGELOGTIME:day} %{CHANGELOGNAME}|%{CHANGELOGTEXT}\n]",
                              spec], env=support.environment(TZ="UTC"))
        self.assertEqual(got.replace("\n", "~"),
                         "Mon Mar 01 2027 A Packager <packager@example.org> - 1.1.0-1|- Two things:~  one,~  and 100% "
                         "the other.~- Starred.~Thu Dec 24 2026 A Packager <packager@example.org> - 1.0.0-1|- The first.~",
                         "the RPM changelog, as rpmspec reads it")

        self.made("a version without its entry", 1, "CHANGELOG.md: its newest entry is 1.1.0's, not 1.2.0's", "deb",
                  "1.2.0", work)
        self.made("an earlier version", 1, "CHANGELOG.md: its newest entry is 1.1.0's, not 1.0.0's", "rpm", "1.0.0",
                  work)
        for what, text, message, format in (
            ("no entry", "# Changelog\n\nNo entry.\n", "CHANGELOG.md: no entry, '## 1.0.0 - YYYY-MM-DD', for 1.0.0",
             "deb"),
            ("an entry without its day", "## 1.0.0\n\n- The first.\n",
             "CHANGELOG.md:1: '## 1.0.0' is no '## VERSION - YYYY-MM-DD'", "deb"),
            ("a day that is none", "## 1.0.0 - 2026-02-30\n", "CHANGELOG.md:1: '## 1.0.0 - 2026-02-30' is no", "rpm"),
            ("another format", "## 1.0.0 - 2026-12-24\n\n- The first.\n", "changelog: no format txt", "txt"),
        ):
            with self.subTest(what):
                support.write(changelog, text)
                self.made(what, 1, re.escape(message), format, "1.0.0", work)


# A signal to scripts/dist.


class Signals(unittest.TestCase):
    def stopped(self, name, want):
        """SIGNAL NAME to scripts/dist, signed, from the first cmake of its
        build (fixtures/signalled/cmake), which then goes on after it is
        stopped, as a build step may, and says whether the work directory was
        still there when it ended: the build and the agent of the key's home
        stop, and then the work goes, with nothing left. KILL goes to
        scripts/dist's whole process group, which runs no trap: the build's
        leader, told by the kernel, stops the build and removes its work after
        scripts/dist has gone."""
        work = support.scratch(self)
        out, tmp = os.path.join(work, "out"), os.path.join(work, "tmp")
        os.mkdir(tmp)
        env = support.signed(TMPDIR=tmp, TEST_SIGNAL=name, TEST_SIGNALLED=work,
                             PATH=os.path.join(FIXTURES, "signalled") + ":" + os.environ["PATH"])
        # In a session of its own, which KILL may take whole.
        with open(os.path.join(work, "err"), "w") as err:
            status = subprocess.run(
                ["bash", "-c", 'echo $$ >"$1" && shift && exec env --default-signal=INT "$@"', "sh",
                 os.path.join(work, "dist.pid"), "bash", os.path.join(FIXTURE.clone, "scripts", "dist"), "--no-setup",
                 out], env=env, start_new_session=True, stderr=err, timeout=120, check=False).returncode
        status = status if status >= 0 else 128 - status
        said = support.read(os.path.join(work, "err"))
        self.assertEqual(status, want, f"scripts/dist, sent SIG{name}: status {status}: {said}")
        self.assertTrue(os.path.exists(os.path.join(work, "cmake.pid")), f"no cmake of the build ran: {said}")
        cmake = support.read(os.path.join(work, "cmake.pid")).strip()
        # What scripts/dist did not wait for: the build's end, a minute at
        # most.
        for _ in range(600):
            if not os.path.isdir(f"/proc/{cmake}") and not support.files_in(tmp):
                break
            time.sleep(0.1)
        noted = os.path.join(work, "work")
        ended = support.read(noted).strip() if os.path.exists(noted) else "(nothing noted)"
        self.assertEqual(ended, "there", "the build's cmake, when it ended, did not see the work directory there")
        self.assertEqual(support.read(os.path.join(work, "lock")).strip(), "free", "the build holds DIR's lock")
        self.assertFalse(os.path.isdir(f"/proc/{cmake}"), "the build's cmake still runs")
        self.assertEqual(support.files_in(tmp), [], "the work directory left")
        self.assertEqual(support.files_in(out), [LOCK], "DIR holds more than the lock")
        # The agent of the key's home too.
        support.none_left(self, tmp)

    def test_TERM(self):
        self.stopped("TERM", 128 + signal.SIGTERM)

    def test_INT(self):
        self.stopped("INT", 128 + signal.SIGINT)

    def test_KILL(self):
        self.stopped("KILL", 128 + signal.SIGKILL)


# What a signal at each step leaves, once the next dist has run.

# The steps, each the first call of a command whose arguments match, and
# whether the secret key is on disk then: the key's check (its import,
# before the build), the build (its first cmake), the signatures (InRelease,
# after the build), the publication (the rename of the release), and its end
# (the SHA256SUMS it prints, after "leads to").
STEPS = (
    ("check", "gpg", "--import", True),
    ("build", "cmake", "", False),
    ("signing", "gpg", "--clearsign", True),
    ("publishing", "mv", "^-n ", False),
    ("published", "cat", "/SHA256SUMS$", False),
)


def stopped_clone(work):
    """A clone of the release commit with the DOS row alone, whose signed
    release takes a few seconds: the steps of a whole one, quickly."""
    clone = os.path.join(work, "clone")
    support.host_clone(clone, ["dos"])
    return clone


def reaches_the_build(test, tmp, work, out, what):
    """The release commit's scripts/dist, signed, with TMPDIR TMP, into OUT:
    past every check, it reaches the build (a cmake that the PATH names
    first, which says so in WORK/built and fails)."""
    log = os.path.join(work, "built")
    env = support.signed(TMPDIR=tmp, PATH=os.path.join(FIXTURES, "refused") + ":" + os.environ["PATH"],
                         TEST_CMAKE_LOG=log)
    result = support.run(["bash", os.path.join(FIXTURE.clone, "scripts", "dist"), "--no-setup", out], env=env)
    test.assertTrue(result.returncode == 1 and os.path.exists(log),
                    f"{what} did not reach the build: {support.tail(result.stderr)}")


def stop_at(test, clone, work, step, what):
    """The clone's signed scripts/dist, in a session of its own, sent WHAT
    (TERM, INT, KILL, or KILL-all: to it and its build's session together)
    at STEP; then, once what it started has ended, but for gpg's agent, which
    a SIGKILL to all of it leaves, the next dist, which stops at the build
    (the refused fixture's cmake). Then no secret key is on disk, and no link
    to a home of it, no agent and no work directory of either is left; and at
    the step itself, the secret key was on disk only if it was being checked
    or signing."""
    _, command, args, key_there = next(row for row in STEPS if row[0] == step)
    tmp, out, stand_ins = (os.path.join(work, name) for name in ("tmp", "out", "stand-ins"))
    for directory in (tmp, stand_ins):
        os.mkdir(directory)
    for name in ("gpg", "cmake", "mv", "cat"):
        os.symlink(os.path.join(FIXTURES, "stopped", "stop"), os.path.join(stand_ins, name))
    env = support.signed(TMPDIR=tmp, TEST_STOP_DIR=work, TEST_STOP_TMP=tmp, TEST_STOP_COMMAND=command,
                         TEST_STOP_ARGS=args, TEST_STOP_SIGNAL=what, PATH=stand_ins + ":" + os.environ["PATH"])
    result = subprocess.run(
        ["bash", "-c", 'echo $$ >"$1" && shift && exec env --default-signal=INT "$@"', "sh",
         os.path.join(work, "dist.pid"), "bash", os.path.join(clone, "scripts", "dist"), "--no-setup", out],
        env=env, start_new_session=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120,
        check=False)
    test.assertTrue(os.path.exists(os.path.join(work, "stopped")), f"no {command} at {step}: {result.stdout}")
    test.assertNotEqual(result.returncode, 0, f"scripts/dist went on after SIG{what} at {step}")
    # The secret key is on disk while it is checked and while it signs alone
    # (the import of the check writes it as the step runs).
    secrets = support.read(os.path.join(work, "secrets")).split()
    if not key_there:
        test.assertEqual(secrets, [], f"the secret key on disk at {step}")
    elif step == "signing":
        test.assertTrue(secrets, "no secret key on disk while it signs: the check of it sees nothing")
    # What it started ends by itself (the build's leader cleans up after a
    # SIGKILL to scripts/dist alone), but the agent of a home that no one
    # removed.
    for _ in range(300):
        if not [line for line in support.left(tmp) if "gpg-agent" not in line]:
            break
        time.sleep(0.1)
    reaches_the_build(test, tmp, work, os.path.join(work, "following"), f"the dist after SIG{what} at {step}")
    test.assertEqual(support.secrets_in(tmp), [], f"SIG{what} at {step}: a secret key left")
    test.assertEqual(support.links_into(tmp), [], f"SIG{what} at {step}: a link to a home left")
    test.assertEqual(support.files_in(tmp), [], f"SIG{what} at {step}: the work left")
    support.none_left(test, tmp)


class Stopped(unittest.TestCase):
    """A signal at each step (STEPS), each row made to go the wrong way every
    time: the stand-in of the step's command sends it, and the next dist
    must find what is left."""

    def stopped(self, what):
        work = support.scratch(self)
        clone = stopped_clone(work)
        for step, *_ in STEPS:
            with self.subTest(step):
                row = os.path.join(work, step)
                os.mkdir(row)
                stop_at(self, clone, row, step, what)

    def test_TERM(self):
        self.stopped("TERM")

    def test_INT(self):
        self.stopped("INT")

    def test_KILL(self):
        self.stopped("KILL")

    def test_KILL_all(self):
        self.stopped("KILL-all")


# What a later dist removes of an earlier one's, and what it leaves: each
# directory carries its owner in its name from the moment it is made, so a
# live one is never without one, whenever a sweep comes.


def owner(pid=None, start=None, proc=None):
    """packaging/sign.sh's sign_owner of the process PID (this one by
    default): the device of the /proc that numbers it (or PROC), its number,
    and the time it started (or START, another process of that number)."""
    pid = pid or os.getpid()
    if start is None:
        start = support.read(f"/proc/{pid}/stat").rsplit(")", 1)[1].split()[19]
    return f"{proc or os.stat('/proc/').st_dev}.{pid}.{start}"


def no_process():
    """A process number that no process has (the kernel's are below it)."""
    return int(support.read("/proc/sys/kernel/pid_max"))


# Each owner, and whether a later dist takes it for gone.
OWNERS = (
    ("live", lambda: owner(), False),
    ("ended", lambda: owner(no_process(), 1), True),
    ("number reused", lambda: owner(start=1), True),
    ("another /proc's", lambda: owner(no_process(), 1, os.stat("/proc/").st_dev + 1), False),
)


class Sweep(unittest.TestCase):
    def test_links(self):
        """sign_sweep removes the link directories in /tmp of ended owners,
        and only those: one just made (no link in it yet) of a live owner, one
        numbered by another /proc, and one with no owner in its name (the
        tests' own) are left; a directory that another sweep removes first is
        no fault."""
        work = support.scratch(self)
        stand_ins = os.path.join(work, "stand-ins")
        os.mkdir(stand_ins)
        # gpgconf as another sweep at the same time leaves it: the directory
        # gone before this one's gpgconf ends, which fails.
        support.write(os.path.join(stand_ins, "gpgconf"), '#!/bin/sh\nrm -rf -- "${2%/home}"\nexit 1\n')
        os.chmod(os.path.join(stand_ins, "gpgconf"), 0o755)
        made = []
        for what, name, gone in OWNERS:
            directory = tempfile.mkdtemp(prefix=f"daytest-gnupg.{name()}.", dir="/tmp")
            self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
            made.append((what, directory, gone))
        plain = tempfile.mkdtemp(prefix="daytest-gnupg.", dir="/tmp")
        self.addCleanup(shutil.rmtree, plain, ignore_errors=True)
        made.append(("no owner", plain, False))
        for path, swept_first in ((os.environ["PATH"], False), (stand_ins + ":" + os.environ["PATH"], True)):
            with self.subTest("swept by another at once" if swept_first else "alone"):
                for _, directory, _ in made:
                    os.makedirs(directory, exist_ok=True)
                result = support.run(["bash", "-c", 'set -eu; . "$1"; sign_sweep; echo swept', "sh",
                                      os.path.join(TOP, "packaging", "sign.sh")], env=dict(os.environ, PATH=path))
                self.assertEqual((result.returncode, result.stdout), (0, "swept\n"), result.stderr)
                for what, directory, gone in made:
                    self.assertEqual(os.path.exists(directory), not gone,
                                     f"{what}: {'left' if gone else 'removed'}")

    def test_work(self):
        """The next dist removes the work directories of dists whose owners
        have all ended, the dist (in the name) and its build (a file's name
        in it), and leaves the others: a live dist's just made, and one whose
        build runs yet."""
        work = support.scratch(self)
        tmp = os.path.join(work, "tmp")
        os.mkdir(tmp)
        rows = [(f"dist {what}", name(), None, gone) for what, name, gone in OWNERS]
        rows += [(f"dist ended, build {what}", owner(no_process(), 1), name(), gone) for what, name, gone in OWNERS]
        made = []
        for what, dist, build, gone in rows:
            directory = tempfile.mkdtemp(prefix=f"daytest-dist.{dist}.", dir=tmp)
            keys = os.path.join(directory, "gnupg", "private-keys-v1.d")
            os.makedirs(keys)
            support.write(os.path.join(keys, "0.key"), "a secret\n")
            if build:
                support.write(os.path.join(directory, f"owner.{build}"), "")
            made.append((what, directory, gone))
        reaches_the_build(self, tmp, work, os.path.join(work, "out"), "the dist")
        for what, directory, gone in made:
            with self.subTest(what):
                self.assertEqual(os.path.exists(directory), not gone, f"{what}: {'left' if gone else 'removed'}")
        self.assertEqual(sorted(support.files_in(tmp)),
                         sorted(os.path.basename(directory) for _, directory, gone in made if not gone),
                         "the dist's own work left")


# Line ends.


def crlf_check(test, clone, what):
    """No CR in what CLONE's checkout reads as text, and its archive is the
    committed bytes."""
    archives = [support.run(["git", "-C", clone, "-c", f"core.autocrlf={value}", "archive", "HEAD"], binary=True).stdout
                for value in ("true", "false")]
    test.assertTrue(archives[0] == archives[1], f"{what}: git archive is not the committed bytes")
    result = support.run(["bash", "-c", '. "$1/scripts/targets.sh" && target_rows preset', "sh", clone])
    test.assertEqual(result.stderr, "", f"{what}: targets.txt refused")
    crs = []
    for line in support.git("-C", clone, "ls-files", "--eol").splitlines():
        info, path = line.split("\t", 1)
        fields = info.split()
        if re.search("crlf|mixed", fields[1]) and fields[2] != "attr/-text":
            crs.append(path)
    test.assertFalse(crs, f"{what}: checked out with CRs: {' '.join(crs[:5])}")


def crlf_clone(work, without_attributes=False):
    clone = os.path.join(work, "clone")
    support.git("clone", "-q", "-c", "core.autocrlf=true", TOP, clone)
    if without_attributes:
        support.git("-C", clone, "rm", "-q", ".gitattributes")
        support.commit(clone, "no .gitattributes")
        support.git("-C", clone, "rm", "-q", "-r", "--cached", ".")
        support.git("-C", clone, "reset", "-q", "--hard")
    return clone


class Crlf(unittest.TestCase):
    def test_crlf(self):
        """A clone with core.autocrlf=true has no CR in its scripts and
        tables, and archives the committed bytes."""
        crlf_check(self, crlf_clone(support.scratch(self)), "a clone with core.autocrlf=true")

    def test_fails_without_gitattributes(self):
        """Without .gitattributes, it would not."""
        clone = crlf_clone(support.scratch(self), without_attributes=True)
        with self.assertRaisesRegex(AssertionError, "git archive is not the committed bytes"):
            crlf_check(self, clone, "a clone with core.autocrlf=true")


if __name__ == "__main__":
    sys.exit(unittest.main())
