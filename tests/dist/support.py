"""What the release tier's tests share (tests/dist/test_*.py and each package
kind's packaging/KIND/check.py): the release fixture and its paths, the
test's keys and gpg homes, the README's marked blocks, what a package holds,
tree listings, the processes a run left, namespaces and throwaway roots, and
DOSBox with DOS texts.

The fixture, made by the setup tests (test_fixtures.py) under the build
directory of tests/dist (TEST_BUILD), for the version TEST_VERSION (CMake's
PROJECT_VERSION):
  keys/        the test's keys (make_keys, KEYS): release/, the releaser's,
               which signs every signed release the tests build, other/, a
               key that no user trusts, new/, the one the releaser moves to,
               and keys of every kind that a release refuses or takes;
               rpm/.rpmdb trusts the releaser's
  clone/       the commit every signed release is built from: HEAD, with the
               README naming the releaser's fingerprint and BASE_URL where
               the published defaults stand, committed once at HEAD's time
  dist/        scripts/dist's directory of the full release (every row of
               targets.txt): the release, its repositories and repo
  elsewhere/at/another/path/dist  the same, built again elsewhere
  small/       the release of the host's rows alone, with its repositories
  later/       small/ with the next version published beside it
  moved/       small/ with the next version beside it, signed by the new
               key, which its repositories move to
Every setting comes from the environment that CMake gives each test:
TEST_BUILD, TEST_VERSION and, per package, TEST_ARCH and the rest.
"""
import calendar
import functools
import glob
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
E2E = os.path.join(TOP, "tests", "e2e")
FIXTURES = os.path.join(TOP, "tests", "dist", "fixtures")
# Where the signed releases of the tests say they are published: a file: URL
# that a throwaway root serves from SERVED.
BASE_URL = "file:///srv/daytest"
SERVED = "/srv/daytest"
# The environment variable that tells a test re-run in its namespaces
# (isolated) that it is there.
INSIDE = "TEST_ISOLATED"
# What scripts/dist leaves in DIR beside the releases: its lock.
LOCK = ".daytest-lock"


def setting(name):
    """The test's setting TEST_NAME, which CMake gives it."""
    value = os.environ.get("TEST_" + name)
    if not value:
        raise AssertionError(f"no TEST_{name} in the environment: run the test through ctest")
    return value


def variable(name):
    """The environment variable NAME, which CMake gives the test."""
    value = os.environ.get(name)
    if not value:
        raise AssertionError(f"no {name} in the environment: run the test through ctest")
    return value


class Fixture:
    """The paths of the release fixture, from TEST_BUILD and TEST_VERSION."""

    @property
    def build(self):
        return setting("BUILD")

    @property
    def version(self):
        return setting("VERSION")

    def path(self, *names):
        return os.path.join(self.build, *names)

    @property
    def keys(self):
        return self.path("keys")

    @property
    def clone(self):
        return self.path("clone")

    @property
    def published(self):
        return self.path("dist")

    @property
    def release(self):
        return os.path.join(self.published, release_name(self.version))

    @property
    def elsewhere(self):
        return self.path("elsewhere", "at", "another", "path")

    @property
    def small(self):
        return self.path("small")

    @property
    def later(self):
        return self.path("later")

    @property
    def moved(self):
        return self.path("moved")

    def key(self, name, file="secret.asc"):
        """A file of the test's key NAME (release or other)."""
        return os.path.join(self.keys, name, file)

    def fingerprint(self, name="release"):
        return read(self.key(name, "fingerprint")).strip()


FIXTURE = Fixture()


# Processes and files.


def run(argv, *, cwd=None, env=None, input=None, timeout=None, binary=False):
    """argv run to its end: its status, stdout and stderr (text unless
    binary), never raising on a status."""
    return subprocess.run(
        argv,
        cwd=cwd,
        env=env,
        input=input,
        timeout=timeout,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=not binary,
        errors=None if binary else "replace",
        check=False,
    )


def output(argv, **options):
    """argv's stdout; a status other than 0 fails, showing its stderr."""
    result = run(argv, **options)
    if result.returncode != 0:
        said = result.stderr.decode(errors="replace") if isinstance(result.stderr, bytes) else result.stderr
        raise AssertionError(f"{' '.join(argv)}: status {result.returncode}: {tail(said)}")
    return result.stdout


def tail(text, lines=5):
    return " | ".join(text.strip().splitlines()[-lines:])


def environment(**changes):
    """os.environ with CHANGES: a value of None takes the variable away."""
    env = dict(os.environ)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


def read(path, mode="r"):
    with open(path, mode) as file:
        return file.read()


def write(path, text, mode="w"):
    with open(path, mode) as file:
        file.write(text)


def scratch(test):
    """A directory of the test's own in TMPDIR, removed after it."""
    directory = tempfile.mkdtemp(prefix="daytest-test.")
    test.addCleanup(shutil.rmtree, directory, ignore_errors=True)
    return directory


def files_in(directory):
    """The names in DIRECTORY, sorted, hidden ones too."""
    return sorted(os.listdir(directory)) if os.path.isdir(directory) else []


# The release's names and the table of targets.


def release_name(version):
    return read(os.path.join(TOP, "packaging", "name.txt")).strip().replace("@VERSION@", version)


def package_name(kind, arch, version=None):
    """The file name of KIND's package of ARCH (- where it has none), as the
    kind's name.txt gives it."""
    name = read(os.path.join(TOP, "packaging", kind, "name.txt")).strip()
    return name.replace("@VERSION@", version or FIXTURE.version).replace("@ARCH@", arch)


def target_rows(*columns, source=TOP):
    """The rows of SOURCE's targets.txt, the COLUMNs of each, by the
    scripts' reader of the table (scripts/targets.sh)."""
    result = run(
        ["bash", "-c", '. "$1/scripts/targets.sh" && shift && target_rows "$@"', "sh", source, *columns]
    )
    if result.returncode != 0 or not result.stdout:
        raise AssertionError(f"{source}/targets.txt: no rows of {' '.join(columns)}: {result.stderr.strip()}")
    return [line.split(" ", len(columns) - 1) for line in result.stdout.splitlines()]


def packages(source=TOP):
    """Each package that SOURCE's targets.txt names, as (KIND, ARCH), in the
    order of its rows."""
    found = []
    for (names,) in target_rows("packages", source=source):
        found += [tuple(name.split(":")) for name in names.split(",") if name != "-"]
    return found


def package_arches(kind, directory, version):
    """The architectures of KIND's packages of VERSION in DIRECTORY, by their
    names."""
    pattern = re.escape(package_name(kind, "ARCHITECTURE", version)).replace("ARCHITECTURE", "(.+)")
    return sorted(match[1] for match in map(re.compile(pattern).fullmatch, files_in(directory)) if match)


def host_processor():
    return os.uname().machine


def host_rows(source=TOP):
    """The presets of the rows that the host builds natively: POSIX, of its
    processor."""
    return [
        preset
        for preset, platform, processor in target_rows("preset", "platform", "processor", source=source)
        if platform == "posix" and processor == host_processor()
    ]


def row_of(source=TOP, **columns):
    """The one row whose COLUMNS have the values given, as a dict of every
    column of the table."""
    names = output(["bash", "-c", '. "$1/scripts/targets.sh" && target_columns', "sh", source]).split()
    rows = [dict(zip(names, row)) for row in target_rows(*names, source=source)]
    found = [row for row in rows if all(row[name] == value for name, value in columns.items())]
    if len(found) != 1:
        raise AssertionError(f"targets.txt: {len(found)} rows of {columns}, not one")
    return found[0]


def keep_rows(clone, presets):
    """The clone's targets.txt with its comments, blank lines, header and the
    rows of PRESETS alone, as its reader then gives them."""
    table = os.path.join(clone, "targets.txt")
    names = output(["bash", "-c", '. "$1/scripts/targets.sh" && target_columns', "sh", clone]).split()
    column = names.index("preset")
    lines, header = [], False
    for line in read(table).splitlines(keepends=True):
        if line.startswith("#") or not line.strip():
            lines.append(line)
        elif not header:
            header = True
            lines.append(line)
        elif line.split()[column] in presets:
            lines.append(line)
    write(table, "".join(lines))
    got = [row[0] for row in target_rows("preset", source=clone)]
    if got != list(presets):
        raise AssertionError(f"the clone's targets.txt: {got}, not {list(presets)}")


# Commits and clones.


def git(*args, cwd=None, env=None):
    return output(["git", *args], cwd=cwd, env=env)


def commit(clone, message, epoch=None):
    """What is changed in CLONE, committed; at EPOCH (seconds) if given."""
    dates = {}
    if epoch is not None:
        dates = {"GIT_AUTHOR_DATE": f"@{epoch} +0000", "GIT_COMMITTER_DATE": f"@{epoch} +0000"}
    git("-C", clone, "-c", "user.name=test", "-c", "user.email=test@example.org", "commit", "-q", "-a",
        "-m", message, env=environment(**dates))


def committed(path, source=None):
    """PATH as the release's commit holds it (the fixture clone's HEAD)."""
    return git("-C", source or FIXTURE.clone, "show", f"HEAD:{path}")


def next_version(version):
    """The version after VERSION: its last number, one more."""
    head, _, last = version.rpartition(".")
    return f"{head}.{int(last) + 1}"


def new_version(clone, version, next):
    """CLONE's sources made ready for NEXT, the version after VERSION: the
    project's version, a CHANGELOG.md entry dated as VERSION's, and the
    README's file names."""
    cmake = os.path.join(clone, "CMakeLists.txt")
    write(cmake, re.sub(r"(?m)^  VERSION [0-9.]*$", f"  VERSION {next}", read(cmake)))
    changelog = os.path.join(clone, "CHANGELOG.md")
    text, count = re.subn(
        rf"(?m)^## {re.escape(version)} - (.*)$",
        lambda match: f"## {next} - {match[1]}\n\n- The repositories' upgrade test.\n\n{match[0]}",
        read(changelog),
        count=1,
    )
    if count != 1:
        raise AssertionError(f"{changelog}: no entry of {version}")
    write(changelog, text)
    readme = os.path.join(clone, "README.md")
    write(readme, re.sub(rf"daytest([-_]){re.escape(version)}", rf"daytest\g<1>{next}", read(readme)))


# Builds.


def signed(**changes):
    """The environment of a signed release of the tests: the releaser's key
    and the test's base URL, with CHANGES (environment)."""
    settings = {"DAYTEST_SIGNING_KEY": FIXTURE.key("release"), "DAYTEST_BASE_URL": BASE_URL}
    settings.update(changes)
    return environment(**settings)


def scripts_dist(source, *args, env, cwd=None):
    """SOURCE's scripts/dist run with ARGS, its output shown."""
    result = run(["bash", os.path.join(source, "scripts", "dist"), *args], env=env, cwd=cwd)
    sys.stdout.write(result.stdout + result.stderr)
    return result


def host_clone(clone, rows=None):
    """A clone of the release commit whose targets.txt holds the host's rows
    alone (or the presets ROWS), committed."""
    git("clone", "-q", FIXTURE.clone, clone)
    keep_rows(clone, rows or host_rows(clone))
    commit(clone, "The host's rows alone")


def next_clone(clone, version, key="release", rows=None):
    """host_clone's clone of the release commit made ready for VERSION, the
    one after the release's, its README naming the test's key KEY,
    committed."""
    host_clone(clone, rows)
    new_version(clone, FIXTURE.version, version)
    readme = os.path.join(clone, "README.md")
    write(readme, read(readme).replace(FIXTURE.fingerprint(), FIXTURE.fingerprint(key)))
    commit(clone, f"{version}, signed by the {key} key")


def resum(directory):
    """DIRECTORY's SHA256SUMS made again over its files, as the publisher
    lists them: what anyone who can write DIR can do."""
    names = sorted(os.path.relpath(os.path.join(root, name), directory) for root, _, files in os.walk(directory)
                   for name in files if name != "SHA256SUMS")
    write(os.path.join(directory, "SHA256SUMS"), output(["sha256sum", "--", *names], cwd=directory))


def dist_refuses(test, what, clone, message, out, tmp, env, cwd=None):
    """The clone's scripts/dist, given OUT, refuses, saying MESSAGE (a
    regular expression), and leaves OUT as it was (but for its lock) and
    TMPDIR (TMP) empty, with nothing of it running. Its status and what it
    said."""
    before = [line for line in listing(out) if not line.startswith(os.path.join(out, LOCK) + " ")]
    result = run(["bash", os.path.join(clone, "scripts", "dist"), "--no-setup", out], env=dict(env, TMPDIR=tmp),
                 cwd=cwd)
    test.assertEqual(result.returncode, 1, f"{what}: status {result.returncode}: {tail(result.stderr)}")
    test.assertRegex(result.stderr, message, f"{what}: not said")
    after = [line for line in listing(out) if not line.startswith(os.path.join(out, LOCK) + " ")]
    test.assertFalse(changes(before, after), f"{what}: changed in DIR: {' '.join(changes(before, after))}")
    test.assertEqual(files_in(tmp), [], f"{what}: left in TMPDIR")
    none_left(test, tmp)
    return result


# The README's marked blocks.

MARKER = re.compile(r"^<!-- test: ([a-z0-9-]+) -->$")


def readme_blocks(readme):
    """The README's marked blocks: each fenced block that follows a line
    '<!-- test: NAME -->', by NAME, its lines without the fences. A marker
    that opens no block, or a name given twice, fails. The release tier's
    tests find the lines they run by their marker, so a block keeps it when
    it moves or its heading changes."""
    lines = read(readme).splitlines()
    blocks = {}
    for number, line in enumerate(lines):
        match = MARKER.match(line)
        if not match:
            continue
        name = match[1]
        where = f"{os.path.basename(readme)}:{number + 1}"
        if name in blocks:
            raise AssertionError(f"{where}: a second block marked '{name}'")
        if number + 1 >= len(lines) or not lines[number + 1].startswith("```"):
            raise AssertionError(f"{where}: the marker '{name}' is not followed by a fenced block")
        body = []
        for inner in lines[number + 2 :]:
            if inner.startswith("```"):
                break
            body.append(inner + "\n")
        else:
            raise AssertionError(f"{where}: the block marked '{name}' is never closed")
        blocks[name] = "".join(body)
    return blocks


def readme_block(readme, name):
    """The README's block marked NAME."""
    blocks = readme_blocks(readme)
    if name not in blocks:
        raise AssertionError(f"{os.path.basename(readme)}: no block marked '{name}'")
    return blocks[name]


# What a package holds.


def package_files(package):
    """The files in a package, not its directories, sorted."""
    if package.endswith(".deb"):
        lines = output(["dpkg-deb", "-c", package]).splitlines()
        names = [line.split()[5] for line in lines if not line.startswith("d")]
        names = [name[2:] if name.startswith("./") else name for name in names]
    elif package.endswith(".tar.gz"):
        lines = output(["tar", "-tzvf", package]).splitlines()
        names = [line.split()[5] for line in lines if not line.startswith("d")]
    elif package.endswith(".zip"):
        names = [name for name in output(["unzip", "-Z1", package]).splitlines() if not name.endswith("/")]
    elif package.endswith(".img"):
        names = [name.removeprefix("::/") for name in output(["mdir", "-i", package, "-b", "::"]).splitlines()]
    elif package.endswith(".rpm"):
        lines = output(["rpm", "-qlvp", package]).splitlines()
        names = [line.split()[-1][1:] for line in lines if not line.startswith("d")]
    elif package.endswith(".msi"):
        # msiextract names a 32-bit package's folder under Program Files/, a
        # 64-bit one's (ProgramFiles64Folder) at the top.
        names = [name.removeprefix("Program Files/") for name in output(["msiextract", "-l", package]).splitlines()]
    else:
        raise AssertionError(f"{package}: no package of a kind known")
    return sorted(name for name in names if name)


def listed_files(kind, arch, version=None):
    """packaging/KIND/files.txt for ARCH, sorted."""
    text = read(os.path.join(TOP, "packaging", kind, "files.txt"))
    text = text.replace("@VERSION@", version or FIXTURE.version).replace("@ARCH@", arch)
    return sorted(line for line in text.splitlines() if line)


def package_has(test, kind, arch, package):
    """The package (KIND's of ARCH) holds exactly the files of
    packaging/KIND/files.txt."""
    want, got = listed_files(kind, arch), package_files(package)
    test.assertTrue(
        got and got == want,
        f"{os.path.basename(package)} holds '{' '.join(got)} ', expected '{' '.join(want)} '",
    )


# Each kind's fields, by how its format names them: what is an address of
# the releases, and what names the maintainer.
URL_FIELDS = ("Homepage", "URL", "url", "Primary-site")
MAINTAINER_FIELDS = ("Maintainer", "Packager", "packager", "Maintained-by")
KIND_FIELDS = {".deb": {"Maintainer"}, ".rpm": {"URL", "Packager"}, ".pkg.tar.zst": {"url", "packager"},
               "daytest.zip": {"Primary-site", "Maintained-by"}}


def shipped_fields(package):
    """The address and maintainer fields that PACKAGE names, as (FIELD,
    VALUE), as its format's own tools read them."""
    name = os.path.basename(package)
    if name.endswith(".deb"):
        fields = [("Maintainer", output(["dpkg-deb", "-f", package, "Maintainer"]).strip())]
        homepage = output(["dpkg-deb", "-f", package, "Homepage"]).strip()
        return fields + ([("Homepage", homepage)] if homepage else [])
    if name.endswith(".rpm"):
        url, packager = output(["rpm", "-qp", "--qf", "%{URL}\n%{PACKAGER}\n", package]).splitlines()
        return [("URL", url), ("Packager", packager)]
    if name.endswith(".pkg.tar.zst"):
        info = output(["bsdtar", "-xOf", package, ".PKGINFO"])
        return re.findall(r"(?m)^(url|packager) = (.*)$", info)
    if name == package_name("freedos", "-"):
        lsm = output(["unzip", "-p", package, "APPINFO/DAYTEST.LSM"]).replace("\r", "")
        return re.findall(r"(?m)^(Primary-site|Maintained-by): *(.*)$", lsm)
    return []


def shipped(test, release, url, maintainer):
    """Every address and maintainer field of every package of RELEASE is URL
    or MAINTAINER, and each kind names those of its format."""
    with Expectations() as expect:
        for name in files_in(release):
            fields = shipped_fields(os.path.join(release, name))
            for kind, want in KIND_FIELDS.items():
                if name.endswith(kind):
                    found = {field for field, _ in fields}
                    expect(want <= found, f"{name} names no {' or '.join(sorted(want - found))}")
            for field, value in fields:
                wanted = url if field in URL_FIELDS else maintainer
                expect(value == wanted, f"{name}: {field} is '{value}', not '{wanted}'")


def unpack(package, directory):
    """The package's files under DIRECTORY, by its format's own tools."""
    os.makedirs(directory, exist_ok=True)
    if package.endswith(".deb"):
        argv = ["dpkg-deb", "-x", package, directory]
    elif package.endswith(".rpm"):
        argv = ["sh", "-c", 'rpm2cpio "$1" | (cd "$2" && cpio -idm --quiet)', "sh", package, directory]
    elif package.endswith((".tar.gz", ".pkg.tar.zst")):
        argv = ["bsdtar", "-xf", package, "-C", directory]
    elif package.endswith(".zip"):
        argv = ["unzip", "-q", package, "-d", directory]
    elif package.endswith(".msi"):
        argv = ["msiextract", "-C", directory, package]
    elif package.endswith(".img"):
        argv = ["mcopy", "-s", "-i", package, "::*", directory + "/"]
    else:
        raise AssertionError(f"{os.path.basename(package)}: cannot unpack it")
    output(argv)


def words(text):
    """The words of a licence text, white space squeezed, without the CRs of
    a DOS text or the ' .' lines that part a Debian copyright file's
    paragraphs."""
    lines = [line for line in text.replace("\r", "").split("\n") if line != " ."]
    return re.sub(r"[ \t\n]+", " ", "\n".join(lines)).strip(" ")


def carries_licence(test, package, work):
    """A file of the package, its LICENSE, LICENSE.TXT or Debian copyright,
    holds the ISC licence's grant and disclaimer in the words of LICENSE,
    whatever the kind's own file list says."""
    licence = read(os.path.join(TOP, "LICENSE"))
    want = words(licence[licence.index("Permission") :])
    directory = os.path.join(work, "licence", os.path.basename(package))
    unpack(package, directory)
    found = False
    for root, _, names in os.walk(directory):
        for name in names:
            if name in ("LICENSE", "LICENSE.TXT", "copyright"):
                found = found or want in words(read(os.path.join(root, name), "rb").decode(errors="replace"))
    shutil.rmtree(directory)
    test.assertTrue(found, f"{os.path.basename(package)} carries no ISC licence (LICENSE, LICENSE.TXT or copyright)")


# Changelogs.


def history(changelog=None):
    """The changelog that the packages must carry: CHANGELOG's text, or the
    release commit's CHANGELOG.md."""
    return read(changelog) if changelog else committed("CHANGELOG.md")


def changelog_entries(text):
    """The entries of a CHANGELOG.md, newest first, as (VERSION, DATE)."""
    return re.findall(r"(?m)^## ([0-9.]*) - ([0-9-]*)$", text)


def changelog_items(text):
    """Each item of a CHANGELOG.md's entries, its lines joined by a space."""
    items, item, entries = [], "", False
    for line in text.splitlines():
        if line.startswith("## "):
            entries = True
            continue
        if not entries:
            continue
        if re.match(r"^[-*] ", line):
            if item:
                items.append(item)
            item = line[2:]
        elif not line.strip():
            if item:
                items.append(item)
            item = ""
        else:
            item += " " + line.lstrip(" ")
    if item:
        items.append(item)
    return [re.sub(" +", " ", item) for item in items]


def changelog_has(test, what, text, changelog):
    """Every item of CHANGELOG's entries is in TEXT, the white space of both
    squeezed alike."""
    squeezed = re.sub(r"[ \n]+", " ", text)
    for item in changelog_items(changelog):
        test.assertIn(item, squeezed, f"{what} lacks '{item}'")


class Expectations:
    """Checks that go on after one fails, as a with block: each a call,
    expect(CONDITION, MESSAGE); at its end, every failure's message in one
    AssertionError. For a check of many independent things, each of which a
    fault shows apart."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        if not condition:
            self.failures.append(message)
        return bool(condition)

    def __enter__(self):
        return self

    def __exit__(self, kind, *_):
        if kind is None and self.failures:
            raise AssertionError("\n".join(self.failures))


def day_epoch(day):
    """The seconds since 1970 of midnight UTC on DAY, YYYY-MM-DD."""
    return calendar.timegm(time.strptime(day, "%Y-%m-%d"))


def rfc822(text):
    """The paragraphs of an RFC 822 text (dpkg-parsechangelog's), each a dict
    of its fields, their first lines."""
    return [dict(line.split(": ", 1) for line in paragraph.splitlines() if ": " in line and not line.startswith(" "))
            for paragraph in text.strip().split("\n\n")]


def package_under_test(kind):
    """The architecture of the package that the test is given (TEST_ARCH),
    and the path of KIND's package of it in the release."""
    arch = setting("ARCH")
    return arch, os.path.join(FIXTURE.release, package_name(kind, arch))


# Trees.


def listing(*directories):
    """Every name under the DIRECTORIES with its type, mode, owner and group,
    and where a link points, sorted: what the tests compare a tree by. What
    is not there is left out."""
    said = run(["find", *directories, "-printf", "%p %y %m %U:%G %l\n"]).stdout
    return sorted(said.splitlines())


def non_directories(root):
    """What is under ROOT but its directories, its links too, by their paths
    relative to ROOT (./NAME), sorted."""
    found = []
    for top, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(top, name)
            if os.path.islink(path) or not os.path.isdir(path):
                found.append("./" + os.path.relpath(path, root))
    return sorted(found)


def changes(before, after):
    """The lines that differ between two listings, '<' those gone, '>'
    those new, the first five."""
    kept, made = set(after), set(before)
    gone = [f"< {line}" for line in before if line not in kept]
    new = [f"> {line}" for line in after if line not in made]
    return sorted(gone + new, key=lambda line: line[2:])[:5]


def same_tree(test, what, before, *directories):
    """The DIRECTORIES hold what BEFORE (listing) listed."""
    changed = changes(before, listing(*directories))
    test.assertFalse(changed, f"{what}: changed {' '.join(changed)}")


def same_files(test, what, one, other):
    """Two trees hold the same names, and the same bytes in each file."""
    result = run(["diff", "-r", one, other])
    test.assertEqual(result.returncode, 0, f"{what}: {tail(result.stdout)}")


# The test's keys and gpg homes.


class GpgHome:
    """A gpg home, DIRECTORY (made here, 0700), that gpg is given through a
    link of a short path in a directory of its own in /tmp: its agent makes
    its sockets in the home it is given, and a socket's path holds at most
    107 bytes. close (or the end of a with) stops the agent and removes the
    link's directory."""

    def __init__(self, directory):
        os.mkdir(directory, 0o700)
        self.directory = directory
        self.link_directory = tempfile.mkdtemp(prefix="daytest-gnupg.", dir="/tmp")
        self.path = os.path.join(self.link_directory, "home")
        os.symlink(directory, self.path)

    def gpg(self, *args, **options):
        return output(["gpg", "--homedir", self.path, "--batch", *args], **options)

    def close(self):
        stop_agent(self.path)
        shutil.rmtree(self.link_directory, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def show_keys(path):
    """gpg's colon listing of the keys in the file PATH, read in a home of its
    own that goes after it (no agent: nothing is secret)."""
    with tempfile.TemporaryDirectory(prefix="daytest-keys.") as home:
        os.chmod(home, 0o700)
        return output(["gpg", "--no-options", "--homedir", home, "--batch", "--with-colons", "--show-keys", path])


def stop_agent(home):
    """The agent of gpg's HOME stopped, its sockets removed."""
    run(["gpgconf", "--homedir", home, "--kill", "all"])
    run(["gpgconf", "--homedir", home, "--remove-socketdir"])


# The test's keys (make_keys): each NAME: its user ID, its algorithm, the
# time it is made at (a gpg --faked-system-time, or None for now; made
# before any commit, a key can sign at the commit's time), when it expires
# (never, or an expression of HEAD, the commit's time, in seconds), and
# what is done to it then. The releaser's (release) signs every signed
# release of the tests; new is the key that it moves its repositories to.
MAINTAINER = "Daytest Releaser <releaser@example.org>"
KEYS = {
    "release": (MAINTAINER, "ed25519", "20000101T000000!", None, None),
    "other": ("Someone Else <else@example.org>", "ed25519", "20000101T000000!", None, None),
    "new": (MAINTAINER, "ed25519", "20000101T000000!", None, None),
    # Made after the commit, as the guide's recipe makes one.
    "young": (MAINTAINER, "ed25519", None, None, None),
    "rsa": (MAINTAINER, "rsa2048", "20000101T000000!", None, None),
    "ecdsa": (MAINTAINER, "nistp256", "20000101T000000!", None, None),
    # Valid at the commit's time, not today's.
    "expired": (MAINTAINER, "ed25519", "20000101T000000!", "HEAD + 1", None),
    "expired_subkey": (MAINTAINER, "ed25519", "20000101T000000!", None, "subkey expiring HEAD + 1"),
    "revoked": (MAINTAINER, "ed25519", "20000101T000000!", None, "revoked"),
    # Made a year from now.
    "future": (MAINTAINER, "ed25519", "future", None, None),
}
EPOCH_2000 = 946684800


def make_keys(keys, work):
    """The test's keys in KEYS (see the head of this file and KEYS above):
    each with secret.asc (0600, as a releaser keeps it), daytest.asc,
    daytest.gpg and fingerprint."""
    shutil.rmtree(keys, ignore_errors=True)
    head = int(git("-C", TOP, "log", "-1", "--format=%ct").strip())
    future = time.strftime("%Y%m%dT%H%M%S!", time.gmtime(time.time() + 365 * 86400))
    for name, (user, algorithm, made, expires, then) in KEYS.items():
        directory = os.path.join(keys, name)
        os.makedirs(directory)
        at = ["--faked-system-time", future if made == "future" else made] if made else []
        expire = "never" if expires is None else f"seconds={head + 1 - EPOCH_2000}"
        with GpgHome(os.path.join(work, name)) as home:
            usage = "cert" if then and then.startswith("subkey") else "sign"
            home.gpg("--passphrase", "", *at, "--quick-gen-key", user, algorithm, usage, expire)
            fingerprint = next(line.split(":")[9] for line in home.gpg("--with-colons", "--list-keys").splitlines()
                               if line.startswith("fpr:"))
            if then and then.startswith("subkey"):
                home.gpg("--passphrase", "", *at, "--quick-add-key", fingerprint, algorithm, "sign",
                         f"seconds={head + 1 - EPOCH_2000}")
            elif then == "revoked":
                revocation = read(os.path.join(home.directory, "openpgp-revocs.d", fingerprint + ".rev"))
                home.gpg("--import", input=revocation.replace(":-----BEGIN", "-----BEGIN"))
            secret = os.path.join(directory, "secret.asc")
            write(secret, home.gpg("--armor", "--export-secret-keys"))
            os.chmod(secret, 0o600)
            write(os.path.join(directory, "daytest.asc"), home.gpg("--armor", "--export"))
            write(os.path.join(directory, "daytest.gpg"), home.gpg("--export", binary=True), "wb")
            write(os.path.join(directory, "fingerprint"), fingerprint + "\n")
    rpmdb = os.path.join(keys, "rpm", ".rpmdb")
    os.makedirs(rpmdb)
    output(["rpm", "--dbpath", rpmdb, "--import", os.path.join(keys, "release", "daytest.asc")])


SIGN = (
    '. "$1/lib.sh" && . "$1/../scripts/targets.sh" && . "$1/sign.sh" && . "$1/repos.sh" && '
    'sign_start "$2" "$3" ${4:+"$4"} >/dev/null && shift 4 && "$@"; status=$?; sign_end; exit $status'
)


def sign_with(key, home, *call, epoch=None, previous=None, **settings):
    """CALL, a function of packaging/sign.sh or repos.sh and its arguments
    (sign_repository IN OUT --clear, say), run with the test's key KEY
    (release or other), and PREVIOUS's if given, imported into HOME, a
    directory to be made, by sign_start, whose agent and home sign_end
    removes after it; in the environment that repos.sh takes, with
    SETTINGS. Signatures are dated EPOCH, or now."""
    env = environment(SOURCE_DATE_EPOCH=int(time.time()) if epoch is None else epoch, TZ="UTC", LC_ALL="C",
                      **settings)
    result = run(["bash", "-c", SIGN, "sh", os.path.join(TOP, "packaging"), home, FIXTURE.key(key),
                  FIXTURE.key(previous) if previous else "", *call], env=env)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(call)} with the {key} key: {tail(result.stderr)}")
    return result


def gpgv(signature, file, keyring):
    """gpgv's status and what it says of SIGNATURE of FILE (a clear-signed
    FILE if SIGNATURE is None) with KEYRING."""
    argv = ["gpgv", "--keyring", keyring] + ([signature] if signature else []) + [file]
    result = run(argv)
    return result.returncode, result.stderr


# Processes left.


def processes():
    """Each process but this one: its number and command line."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            line = read(f"/proc/{pid}/cmdline", "rb")
        except OSError:
            continue
        if line:
            found.append((int(pid), line.replace(b"\0", b" ").decode(errors="replace").strip()))
    return found


def left(directory):
    """The processes whose command line names DIRECTORY, and the gpg agents
    of a home in it, which run in a link to it from /tmp (GpgHome, and
    packaging/sign.sh's sign_link)."""
    names = [directory]
    for link in glob.glob("/tmp/daytest-gnupg.*/home"):
        if os.path.realpath(link).startswith(directory.rstrip("/") + "/"):
            names.append(link)
    return [f"{pid} {line}" for pid, line in processes() if any(name in line for name in names)]


def none_left(test, directory):
    found = left(directory)
    test.assertFalse(found, f"processes left in {directory}: {' '.join(found)}")


def secrets_in(directory):
    """The files under DIRECTORY that hold a secret key: gpg's (in a
    private-keys-v1.d), or an armored one."""
    found = []
    for root, _, files in os.walk(directory):
        for name in files:
            path = os.path.join(root, name)
            if os.path.basename(root) == "private-keys-v1.d":
                found.append(path)
                continue
            try:
                with open(path, "rb") as file:
                    if b"-----BEGIN PGP PRIVATE KEY BLOCK-----" in file.read(1 << 20):
                        found.append(path)
            except OSError:
                pass
    return found


def links_into(directory):
    """The links /tmp/daytest-gnupg.*/home (sign_link's, GpgHome's) that
    lead into DIRECTORY."""
    found = []
    for link in glob.glob("/tmp/daytest-gnupg.*/home"):
        target = os.readlink(link) if os.path.islink(link) else ""
        if target.startswith(directory.rstrip("/") + "/"):
            found.append(f"{link} -> {target}")
    return found


# Namespaces and throwaway roots.

ROOT_MOUNTS = (
    ("mount", "-t", "tmpfs", "daytest-root", "{top}"),
    ("mkdir", "{top}/upper", "{top}/work", "{top}/root"),
    ("mount", "-t", "overlay", "daytest-root", "-o", "lowerdir=/,upperdir={top}/upper,workdir={top}/work",
     "{top}/root"),
    ("mount", "--rbind", "/dev", "{top}/root/dev"),
    ("mount", "-t", "tmpfs", "daytest-shm", "{top}/root/dev/shm"),
    ("mount", "-t", "proc", "proc", "{top}/root/proc"),
)


def isolated(*spaces, root=False):
    """A test method run again, whole, by a new python3 -m unittest in
    namespaces of its own: a mount namespace, and those of SPACES (uts, pid).
    With root, in a throwaway root there: the host's own file system seen
    through an overlay whose changes go to a tmpfs, in a PID namespace, so
    that what it installs and removes leaves the host as it was, and its
    processes (the agents that gpg starts, say) end with it. Its output is
    shown; its status is the test's."""
    flags = ["--mount", "--propagation", "private"]
    if root:
        spaces = set(spaces) | {"pid"}
    if "uts" in spaces:
        flags.append("--uts")
    if "pid" in spaces:
        flags += ["--pid", "--fork"]

    def wrap(method):
        @functools.wraps(method)
        def isolated_test(test):
            if os.environ.get(INSIDE) == test.id():
                if root:
                    enter_root(os.environ[INSIDE + "_TOP"])
                return method(test)
            top = scratch(test)
            result = subprocess.run(
                ["unshare", *flags, sys.executable, "-m", "unittest", "-v", test.id()],
                env=environment(**{INSIDE: test.id(), INSIDE + "_TOP": top}),
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                text=True,
                errors="replace",
                check=False,
            )
            sys.stdout.write(result.stdout)
            test.assertEqual(result.returncode, 0, f"{test.id()} in its namespaces: status {result.returncode}")

        return isolated_test

    return wrap


def enter_root(top):
    """The throwaway root made in TOP and entered (isolated)."""
    for argv in ROOT_MOUNTS:
        output([word.format(top=top) for word in argv])
    os.chroot(os.path.join(top, "root"))
    os.chdir("/")
    os.environ["TMPDIR"] = "/var/tmp"
    tempfile.tempdir = None
    os.environ["PATH"] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def sudo_stand_in():
    """In a throwaway root, where the test is root already, a sudo that runs
    the command, if there is none."""
    if not shutil.which("sudo"):
        write("/usr/sbin/sudo", '#!/bin/sh\nexec "$@"\n')
        os.chmod("/usr/sbin/sudo", 0o755)


def at_terminal(argv, *, cwd, env, timeout=60, answers=20):
    """ARGV on a pseudo-terminal of its own, for TIMEOUT seconds at most:
    its status and what it wrote. Whenever it waits after a line that asks
    (it ends in ], ), : or ?, but for the terminal's escape sequences), y is
    typed, as dnf and zypper throw away what was typed before they ask."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    written, line, given = bytearray(), b"", 0
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if select.select([fd], [], [], 0.5)[0]:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            written += data
            line = (line + data).split(b"\n")[-1]
        elif given < answers and re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", line).rstrip().endswith(
            (b"]", b")", b":", b"?")
        ):
            os.write(fd, b"y\n")
            line, given = b"", given + 1
    else:
        os.killpg(pid, signal.SIGKILL)
        written += f"\n(stopped after {timeout} seconds)\n".encode()
    os.close(fd)
    status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
    return status, written.decode(errors="replace")


# DOSBox and DOS texts.


def dosbox_at(directory, date, zone, lines):
    """DOSBox with LINES as its autoexec, at the local time DATE in ZONE
    (tests/e2e/launchers/dosbox.sh); its log in DIRECTORY/dosbox.log."""
    result = run(
        ["bash", "-c", '. "$1/lib/lib.sh" && . "$1/launchers/dosbox.sh" && shift && dosbox_at "$@"', "sh", E2E,
         directory, date, zone, *lines]
    )
    sys.stdout.write(result.stdout + result.stderr)


def screen(test, path):
    """The text shows whole on an 80x25 DOS screen after the TYPE line that
    shows it, with the blank line and the prompt that follow: 22 lines at
    most, of 79 columns at most (a line of 80 fills the row, and its line
    end leaves a blank row below it)."""
    text = read(path, "rb").decode(errors="replace").replace("\r", "")
    name, lines = os.path.basename(path), text.count("\n")
    widest = max((len(line) for line in text.split("\n")), default=0)
    test.assertLessEqual(lines, 22, f"{name}: {lines} lines, more than the 22 that one screen shows")
    test.assertLessEqual(widest, 79, f"{name}: a line of {widest} columns, more than 79")


def dos_text(test, path):
    """CR LF at the end of every line, the last one too, and no CR or LF
    anywhere else; plain ASCII; at most 80 columns."""
    data = read(path, "rb")
    rest = data.replace(b"\r\n", b"")
    test.assertFalse(b"\r" in rest or b"\n" in rest,
                     f"{path}: a line that does not end with CR LF, or a CR that ends no line")
    test.assertTrue(data.endswith(b"\r\n"), f"{path}: the last line does not end with CR LF")
    test.assertIsNone(re.search(rb"[^\t\r\n -~]", data), f"{path}: a byte outside printable ASCII")
    widest = max(len(line) for line in data.replace(b"\r", b"").split(b"\n"))
    test.assertLessEqual(widest, 80, f"{path}: a line over 80 columns")


def example_bat(test, bat, name, work, prepare, lines):
    """A DOS package's example batch file BAT, started by DOSBox's autoexec
    LINEs, in which @C@ stands for a directory that PREPARE fills (it is
    given it) and that they mount as C:, its output sent to C:\\OUT.TXT, on
    the 1st and on the 2nd: each of its two messages once, the matching one
    on the 1st."""
    echoes = re.findall(r"(?m)^ECHO (.*)$", read(bat, "rb").decode().replace("\r", ""))
    for date in ("2026-03-01", "2026-03-02"):
        drive = os.path.join(work, f"{name}-{date}")
        os.makedirs(drive)
        prepare(drive)
        dosbox_at(drive, f"{date} 20:00:00", "America/Los_Angeles", [line.replace("@C@", drive) for line in lines])
        out = os.path.join(drive, "OUT.TXT")
        got = read(out, "rb").decode(errors="replace").replace("\r", "").rstrip("\n") if os.path.exists(out) else ""
        want = echoes[1] if date == "2026-03-01" else echoes[0]
        test.assertEqual(got, want, f"EXAMPLE.BAT {name} on {date}: '{got}', expected '{want}'")


def dos_install(test, text, image, work):
    """The install and remove lines of a DOS README.TXT, TEXT, run as it
    gives them in DOSBox, with the floppy IMAGE as A: and an empty directory
    as C:, on the 1st of March 2026, a Sunday: its indented block that
    COPYs, the PATH line in the [autoexec] where it says DOSBox keeps it,
    then each program from Z:, where none lies, and its block that DELetes.
    The programs must answer from the PATH, each test after one that left
    the other errorlevel (a program not found leaves it as it was), and C:
    must hold nothing after the removal but the test's own OUT.TXT."""
    name = os.path.basename(text)
    blocks, block = [], []
    for line in read(text, "rb").decode().replace("\r", "").split("\n") + [""]:
        if line.startswith("  "):
            block.append(line[2:])
        elif block:
            blocks.append(block)
            block = []
    c = os.path.join(work, "install", "c")
    os.makedirs(c)
    lines = [f'imgmount a "{image}" -t floppy', f'mount c "{c}"']
    for kind in ("COPY", "PATH", "test", "DEL"):
        if kind == "test":
            lines.append("z:")
            for program in ("DAYOFMON 1", "DAYOFMON 2", "DAYOFWEE 0"):
                lines += [program, f"IF ERRORLEVEL 1 ECHO {program}:1 >>C:\\OUT.TXT",
                          f"IF NOT ERRORLEVEL 1 ECHO {program}:0 >>C:\\OUT.TXT"]
            continue
        found = [line for block in blocks if any(line.startswith(kind + " ") for line in block) for line in block]
        count = sum(line.startswith(kind + " ") for line in found)
        test.assertEqual(count, 1, f"{name}: not one indented block with a {kind} line")
        lines += found
    dosbox_at(os.path.dirname(c), "2026-03-01 20:00:00", "America/Los_Angeles", lines)
    out = os.path.join(c, "OUT.TXT")
    said = read(out, "rb").decode(errors="replace").replace("\r", "") if os.path.exists(out) else ""
    got = "".join(line.rstrip(" ") + " " for line in said.splitlines())
    want = "DAYOFMON 1:1 DAYOFMON 2:0 DAYOFWEE 0:1 "
    test.assertEqual(got, want, f"{name}: the programs on the PATH on Sunday the 1st answered '{got}', expected '{want}'")
    remains = [entry for entry in os.listdir(c) if entry != "OUT.TXT"]
    test.assertFalse(remains, f"{name}: its remove lines left '{' '.join(remains)}' on C:")
