"""The Arch Linux package proven as its users use it (tests.cmake registers
these: TEST_ARCH, the package's architecture; TEST_ROOT, the throwaway pacman
root that install makes and remove empties, whose programs tests/e2e/posix.sh
runs between): listed, installed with pacman -U, removed with pacman -R; and
built twice by build.sh to the same bytes. Each check is shown to fail on a
package or root made to fail it."""
import filecmp
import os
import re
import shutil
import tarfile
import unittest

import support
from support import FIXTURE

HERE = os.path.dirname(os.path.abspath(__file__))
METADATA = [".BUILDINFO", ".MTREE", ".PKGINFO"]


def pacman(root, *args):
    """pacman on the throwaway ROOT, with everything of its own
    (configuration, database, cache, log, keys, hooks) inside it, where an
    Arch system keeps them, and nothing of the host's read or written."""
    return support.run(["pacman", "--noconfirm", "--root", root, "--config", f"{root}/etc/pacman.conf", "--dbpath",
                        f"{root}/var/lib/pacman", "--cachedir", f"{root}/var/cache/pacman/pkg", "--logfile",
                        f"{root}/var/log/pacman.log", "--gpgdir", f"{root}/etc/pacman.d/gnupg", "--hookdir",
                        f"{root}/etc/pacman.d/hooks", *args])


def new_root(root, arch):
    """An empty Arch root; an unsigned local package is what a user installs
    with pacman -U."""
    shutil.rmtree(root, ignore_errors=True)
    for directory in ("etc/pacman.d/hooks", "var/lib/pacman", "var/cache/pacman/pkg", "var/log"):
        os.makedirs(os.path.join(root, directory))
    support.write(os.path.join(root, "etc", "pacman.conf"),
                  f"[options]\nArchitecture = {arch}\nLocalFileSigLevel = Optional\n")


def entries(package):
    """The names in a package: its files and its directories (ending in /)."""
    return sorted(name.removeprefix("./") for name in support.output(["bsdtar", "-tf", package]).splitlines())


def errors(said):
    return " ".join(line for line in said.splitlines() if "error" in line.lower())


def check_files(test, package, arch, work):
    """The package holds exactly files.txt and pacman's metadata, owned by
    root with the modes of their kind, no build path in them, and the
    release's static programs."""
    want = support.listed_files("arch", arch)
    names = entries(package)
    got = [name for name in names if not name.endswith("/") and not re.fullmatch(r"\.[A-Z]*", name)]
    differ = [f"< {name}" for name in want if name not in got] + [f"> {name}" for name in got if name not in want]
    test.assertEqual(got, want, f"the package's files are not files.txt's: {' '.join(differ)}")
    metadata = [name for name in names if re.fullmatch(r"\.[A-Z]*", name)]
    test.assertEqual(metadata, METADATA, f"pacman's metadata in the package: {' '.join(metadata)}, not "
                                         f"{' '.join(METADATA)}")
    # Programs and directories 0755, the rest 0644, all root's.
    wrong = []
    for line in support.output(["bsdtar", "-tvf", package]).splitlines():
        fields = line.split()
        mode, owner, group, name = fields[0], fields[2], fields[3], fields[-1]
        kind = "drwxr-xr-x" if mode.startswith("d") else "-rwxr-xr-x" if name.startswith("usr/bin/") else "-rw-r--r--"
        if (mode, owner, group) != (kind, "root", "root"):
            wrong.append(f"{mode} {owner} {group} {name}")
    test.assertFalse(wrong, f"modes or owners: {' '.join(wrong)}")
    tree = os.path.join(work, "files")
    support.unpack(package, tree)
    builddir = re.search(r"(?m)^builddir = (.*)$", support.read(os.path.join(tree, ".BUILDINFO")))
    test.assertTrue(builddir, "no builddir in .BUILDINFO")
    found = support.run(["grep", "-rlF", "-e", builddir[1], "--exclude=.BUILDINFO", "."], cwd=tree).stdout.split()
    test.assertFalse(found, f"the build path {builddir[1]} in {' '.join(found)}")
    # makepkg adds nothing to the programs: they are the release's own.
    tarball = os.path.join(FIXTURE.release, support.package_name("tarball", arch))
    support.output(["tar", "-xzf", tarball, "-C", work])
    for program in ("dayofmonth", "dayofweek"):
        test.assertTrue(filecmp.cmp(os.path.join(tree, "usr", "bin", program),
                                    os.path.join(work, os.path.basename(tarball).removesuffix(".tar.gz"), "bin",
                                                 program), False),
                        f"usr/bin/{program} is not the x86-64 tarball's")


def info(package, field, work, arch):
    """The field as pacman -Qip gives it."""
    new_root(os.path.join(work, "info"), arch)
    said = pacman(os.path.join(work, "info"), "-Qip", package).stdout
    found = re.search(rf"(?m)^{re.escape(field)} *: (.*)$", said)
    return found[1] if found else ""


def check_install(test, package, arch, root, work):
    """pacman -U into ROOT, with no --nodeps (in a root with nothing
    installed, what it depends on would stop it); its fields; the files in
    place and unaltered. Every fault of them is shown."""
    with support.Expectations() as expect:
        for field, want in (("Architecture", arch), ("Licenses", "ISC"), ("Depends On", "None")):
            got = info(package, field, work, arch)
            what = {"Architecture": "architecture", "Licenses": "licence", "Depends On": "dependencies"}[field]
            expect(got == want, f"the package's {what}: {got}" if field != "Depends On"
                   else f"the package depends on {got}")
        new_root(root, arch)
        installed = pacman(root, "-U", package)
        expect(installed.returncode == 0, f"pacman -U: {errors(installed.stdout + installed.stderr)}")
        for name in support.listed_files("arch", arch):
            expect(os.path.isfile(os.path.join(root, name)), f"{name} not installed")
        page = support.run(["man", "-w", "dayofmonth"], env=support.environment(MANPATH=f"{root}/usr/share/man"))
        said = (page.stdout + page.stderr).strip()
        expect(said == f"{root}/usr/share/man/man1/dayofmonth.1.gz", f"man -w dayofmonth: '{said}'")
        files = len([name for name in entries(package) if not re.fullmatch(r"\.[A-Z]*", name)])
        altered = pacman(root, "-Qkk", "daytest")
        said = " ".join((altered.stdout + altered.stderr).split("\n")).strip()
        expect(said == f"daytest: {files} total files, 0 altered files", f"pacman -Qkk: {said}")


def check_remove(test, root):
    """pacman -R there leaves nothing of the package, only pacman's own files:
    its configuration, log and database."""
    removed = pacman(root, "-R", "daytest")
    test.assertEqual(removed.returncode, 0, f"pacman -R: {errors(removed.stdout + removed.stderr)}")
    left = [name for name in support.non_directories(root)
            if name not in ("./etc/pacman.conf", "./var/log/pacman.log") and not name.startswith("./var/lib/pacman/")]
    test.assertFalse(left, f"files left after removal: {' '.join(left)}")
    test.assertFalse(os.path.exists(os.path.join(root, "usr")),
                     f"directories left after removal: {' '.join(support.files_in(os.path.join(root, 'usr')))}")


def check_same(test, one, other):
    """Two builds' packages, byte for byte; never one file twice."""
    test.assertFalse(os.path.samefile(one, other), f"{one} is {other}: a build compared with itself")
    if not filecmp.cmp(one, other, False):
        said = support.run(["diffoscope", "--text", "-", one, other])
        print("\n".join((said.stdout + said.stderr).splitlines()[:60]))
        test.fail(f"a second build gave other bytes for {os.path.basename(one)}")


def repack(tree, package, altered=None):
    """TREE packed as makepkg packs it, its .MTREE made again, as a package
    made to fail a check; with ALTERED appended to its README after that."""
    support.output(["sh", "-c", r'''
		cd "$1" || exit 1
		time=$(sed -n 's/^builddate = //p' .PKGINFO)
		find . -exec touch -h -d "@$time" {} +
		{ find . -maxdepth 1 -name '.[A-Z]*' ! -name .MTREE | sed 's|^\./||' && find usr; } | LC_ALL=C sort >../list
		bsdtar -cnf - --format=mtree --options='!all,use-set,type,uid,gid,mode,time,size,md5,sha256,link' \
			-T ../list | gzip -c -f -n >.MTREE
		touch -d "@$time" .MTREE
		if [ -n "$3" ]; then
			printf '%s\n' "$3" >>usr/share/doc/daytest/README.md
			touch -d "@$time" usr/share/doc/daytest/README.md
		fi
		{ echo .MTREE && cat ../list; } | LC_ALL=C sort | bsdtar -cnf - -T - | zstd -q -c -19 - >"$2"''',
                    "sh", tree, package, altered or ""])


class Arch(unittest.TestCase):
    def test_files(self):
        arch, package = support.package_under_test("arch")
        check_files(self, package, arch, support.scratch(self))

    def test_install(self):
        """The package alone, as a user takes it to install: pacman -U checks
        a signature beside it against the root's keyring, which has no key
        (the signed repository's tests check the signature, test_repos.py)."""
        arch, package = support.package_under_test("arch")
        work = support.scratch(self)
        shutil.copy(package, work)
        check_install(self, os.path.join(work, os.path.basename(package)), arch,
                      os.path.realpath(support.setting("ROOT")), work)

    def test_remove(self):
        check_remove(self, support.setting("ROOT"))

    @support.isolated("uts")
    def test_reproducible(self):
        """Two builds by build.sh of the release commit's packaging, the
        second at another path, as another user with another host name,
        umask, zone and locale, and a pacman database on the host, with a
        packager and compiler flags of its own in the environment: the same
        bytes. In namespaces of its own (uts), for the host name and the
        database's mount."""
        arch, package = support.package_under_test("arch")
        work = support.scratch(self)
        first, sources = os.path.join(work, "first"), os.path.join(work, "sources")
        other = os.path.join(work, "elsewhere", "at", "another", "path")
        os.makedirs(sources)
        os.makedirs(os.path.join(other, "pacman", "local", "coreutils-9.4-1"))
        support.output(["sh", "-c", 'git -C "$1" archive HEAD | tar -x -C "$2"', "sh", FIXTURE.clone, sources])
        # The release's time: that of its sources, which git archive gives.
        with tarfile.open(os.path.join(FIXTURE.release, support.package_name("source", "-"))) as source:
            epoch = int(source.next().mtime)
        env = support.environment(SOURCE_DATE_EPOCH=epoch, TZ="UTC", LC_ALL="C", RELEASE_DIR=FIXTURE.release,
                                  DAYTEST_BASE_URL=support.BASE_URL, DAYTEST_MAINTAINER=support.MAINTAINER)
        build = os.path.join(sources, "packaging", "arch", "build.sh")
        result = support.run(["bash", build, sources, "", arch, FIXTURE.version, first], env=env)
        self.assertEqual(result.returncode, 0, f"build.sh: {support.tail(result.stderr)}")
        # A host with a package in its pacman database.
        support.write(os.path.join(other, "pacman", "local", "ALPM_DB_VERSION"), "9\n")
        support.write(os.path.join(other, "pacman", "local", "coreutils-9.4-1", "desc"),
                      "%NAME%\ncoreutils\n\n%VERSION%\n9.4-1\n\n%ARCH%\nx86_64\n\n")
        support.output(["hostname", "daytest-elsewhere"])
        support.output(["mount", "--bind", os.path.join(other, "pacman"), "/var/lib/pacman"])
        umask = os.umask(0o077)
        try:
            result = support.run(["bash", build, sources, "", arch, FIXTURE.version, os.path.join(other, "out")],
                                 env=dict(env, TMPDIR=other, TZ="Pacific/Chatham", LC_ALL="C.UTF-8",
                                          DAYTEST_BUILD_ID="65533:65533",
                                          PACKAGER="Someone Else <else@example.org>", CXXFLAGS="-O0"))
        finally:
            os.umask(umask)
        self.assertEqual(result.returncode, 0, f"build.sh elsewhere: {support.tail(result.stderr)}")
        name = os.path.basename(package)
        check_same(self, os.path.join(first, name), os.path.join(other, "out", name))

    def test_guards(self):
        """Each check, shown to fail on a package or root made to fail it."""
        arch, package = support.package_under_test("arch")
        name = os.path.basename(package)
        doc = os.path.join("usr", "share", "doc", "daytest")

        def rows():
            yield "extra_file", "files", lambda tree: support.write(os.path.join(tree, doc, "extra"), "extra\n"), \
                "files are not files.txt's: > usr/share/doc/daytest/extra"
            yield "missing_file", "files", lambda tree: os.remove(os.path.join(tree, "usr/share/licenses/daytest/LICENSE")), \
                "files are not files.txt's: < usr/share/licenses/daytest/LICENSE"
            yield "metadata", "files", lambda tree: support.write(os.path.join(tree, ".INSTALL"), "post_install() { :; }\n"), \
                r"pacman's metadata in the package: \.BUILDINFO \.INSTALL \.MTREE \.PKGINFO"
            yield "mode", "files", lambda tree: os.chmod(os.path.join(tree, "usr/share/licenses/daytest/LICENSE"), 0o600), \
                "modes or owners: -rw------- root root usr/share/licenses/daytest/LICENSE"
            yield "build_path", "files", lambda tree: support.write(
                os.path.join(tree, doc, "README.md"),
                re.search(r"(?m)^builddir = (.*)$", support.read(os.path.join(tree, ".BUILDINFO")))[1] + "\n", "a"), \
                r"the build path /[^ ]* in \./usr/share/doc/daytest/README\.md"
            yield "other_program", "files", lambda tree: support.write(os.path.join(tree, "usr/bin/dayofweek"), "\n", "a"), \
                "usr/bin/dayofweek is not the x86-64 tarball's"
            yield "arch", "install", lambda tree: self.field(tree, "arch", "any"), "the package's architecture: any"
            yield "license", "install", lambda tree: self.field(tree, "license", "MIT"), "the package's licence: MIT"
            yield "depends", "install", self.depends_glibc, "the package depends on glibc"
            yield "unmet_dependency", "install", self.depends_glibc, "pacman -U: .*could not satisfy dependencies"
            yield "altered", "altered", None, r"pacman -Qkk: .*README\.md \(Size mismatch\)"
            yield "missing_page", "install", lambda tree: os.remove(os.path.join(tree, "usr/share/man/man1/dayofmonth.1.gz")), \
                "usr/share/man/man1/dayofmonth.1.gz not installed"
            yield "no_manual", "install", lambda tree: os.remove(os.path.join(tree, "usr/share/man/man1/dayofmonth.1.gz")), \
                "man -w dayofmonth: 'No manual entry"
            yield "left_file", "left_file", None, "files left after removal: ./usr/share/doc/daytest/notes"
            yield "left_directory", "left_directory", None, "directories left after removal: share"
            yield "not_installed", "not_installed", None, "pacman -R: .*target not found: daytest"
            yield "other_bytes", "same", lambda tree: support.write(os.path.join(tree, doc, "CHANGELOG.md"), "\n", "a"), \
                "a second build gave other bytes for daytest-"
            yield "itself", "itself", None, "a build compared with itself"

        for guard, check, change, message in rows():
            with self.subTest(guard):
                work = support.scratch(self)
                tree, bad, root = (os.path.join(work, part) for part in ("tree", name, "root"))
                support.unpack(package, tree)
                if change:
                    change(tree)
                repack(tree, bad, "altered" if check == "altered" else None)
                with self.assertRaisesRegex(AssertionError, message):
                    self.fails(check, package, bad, arch, root, work)

    def fails(self, check, package, bad, arch, root, work):
        """The check that CHECK names, on BAD, the package made faulty, or on
        the root made of it."""
        if check == "files":
            check_files(self, bad, arch, work)
        elif check in ("install", "altered"):
            check_install(self, bad, arch, root, work)
        elif check in ("left_file", "left_directory"):
            # Made again as it was, without the release's signature beside it.
            check_install(self, bad, arch, root, work)
            notes = os.path.join(root, "usr", "share", "doc", "daytest", "notes")
            if check == "left_file":
                support.write(notes, "mine\n")
            else:
                os.mkdir(notes)
            check_remove(self, root)
        elif check == "not_installed":
            new_root(root, arch)
            check_remove(self, root)
        elif check == "same":
            check_same(self, package, bad)
        else:
            check_same(self, package, os.path.join(os.path.dirname(package), ".", os.path.basename(package)))

    @staticmethod
    def field(tree, name, value):
        path = os.path.join(tree, ".PKGINFO")
        support.write(path, re.sub(rf"(?m)^{name} = .*$", f"{name} = {value}", support.read(path)))

    @staticmethod
    def depends_glibc(tree):
        support.write(os.path.join(tree, ".PKGINFO"), "depend = glibc\n", "a")
