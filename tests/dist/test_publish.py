#!/usr/bin/env python3
"""packaging/publish.sh, the one writer of a directory of releases, on
releases of a few small files (their bytes do not matter) in a tmpfs of each
test's own: a release is published whole or not at all and never over other
bytes, whatever stops it at any of its steps, and the next publish
succeeds. Each test runs in a mount namespace of its own: unshare --user
--map-root-user --mount, or, for test_immutable, which needs chattr +i and
so the host's CAP_LINUX_IMMUTABLE, unshare --mount as root.

    python3 -B test_publish.py Publish.test_NAME

The tests of its steps run it through step.py, a stand-in for each command
that it runs, which logs each step and stops it there (a signal, a failure)
or makes something happen there (a name taken, a second publish).
test_release takes the release that scripts/dist published, DAYTEST_RELEASE,
in DAYTEST_PUBLISHED.
"""
import collections
import hashlib
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PUBLISH = os.path.normpath(os.path.join(HERE, "..", "..", "packaging", "publish.sh"))
STEP = os.path.join(HERE, "step.py")
BASH = shutil.which("bash")
# The commands that publish.sh runs: in the tests of its steps, each is a
# stand-in, on a PATH of them alone, so that one missing here fails.
COMMANDS = ("chmod", "cmp", "cp", "diff", "find", "flock", "gpg", "ln", "mkdir", "mktemp", "mv", "readlink", "rm",
            "sha256sum", "sort", "sync", "tail")
# Its messages as the tests read them.
ENV = {name: value for name, value in os.environ.items() if name != "CDPATH"}
ENV["LC_ALL"] = "C"
SIGNALS = {"TERM": signal.SIGTERM, "INT": signal.SIGINT, "KILL": signal.SIGKILL}
# The files of a fake release of a version, one in a directory of its own.
FILES = ("daytest-{0}.tar.gz", "daytest_{0}-1_amd64.deb", "daytest-{0}-floppy.img",
         "arch/x86_64/daytest-{0}-1-x86_64.pkg.tar.zst")

Run = collections.namedtuple("Run", "status out err pid argv log run")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def list_sums(directory, names):
    """SHA256SUMS in DIRECTORY, over NAMES in that order, as sha256sum writes it."""
    write(os.path.join(directory, "SHA256SUMS"),
          "".join(f"{digest(os.path.join(directory, name))}  {name}\n" for name in names))


def fake(directory, version, signed=False):
    """A release of VERSION: FILES, SHA256SUMS over them, and if SIGNED a
    signature (whose bytes publish.sh compares, and does not check)."""
    names = [name.format(version) for name in FILES]
    for name in names:
        write(os.path.join(directory, name), f"{name}, of {version}\n")
    list_sums(directory, names)
    if signed:
        write(os.path.join(directory, "SHA256SUMS.asc"), f"the signature of {version}\n")
    return directory


def snapshot(top):
    """Every name under TOP, with its type and its bytes' sum or its link's
    target; None if TOP is no directory (or a link to one)."""
    if not os.path.isdir(top):
        return None
    entries = []
    for directory, directories, files in os.walk(top):
        for name in directories + files:
            path = os.path.join(directory, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                what = "link to " + os.readlink(path)
            elif stat.S_ISDIR(mode):
                what = "directory"
            elif stat.S_ISREG(mode):
                what = "file " + digest(path)
            else:
                what = "other"
            entries.append((os.path.relpath(path, top), what))
    return sorted(entries)


def verifies(release):
    """RELEASE holds the files that its SHA256SUMS lists, once each (and its
    signature), no other and no link, and every sum holds."""
    try:
        lines = read(os.path.join(release, "SHA256SUMS")).splitlines()
    except OSError:
        return False
    listed = {line[66:]: line[:64] for line in lines}
    found = set()
    for directory, _, files in os.walk(release):
        for name in files:
            path = os.path.relpath(os.path.join(directory, name), release)
            if path not in ("SHA256SUMS", "SHA256SUMS.asc"):
                found.add(path)
    return (len(listed) == len(lines) and found == set(listed) and
            all(stat.S_ISREG(os.lstat(os.path.join(release, name)).st_mode) and
                digest(os.path.join(release, name)) == listed[name] for name in listed))


def entries(directory, pattern):
    """The names in DIRECTORY that PATTERN (a regular expression) matches."""
    return sorted(name for name in os.listdir(directory) if re.fullmatch(pattern, name))


class Publish(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="daytest-publish.")
        self.addCleanup(os.rmdir, self.top)
        mount = subprocess.run(["mount", "-t", "tmpfs", "daytest-publish", self.top], capture_output=True, text=True,
                               check=False)
        if mount.returncode != 0:
            self.fail(f"no tmpfs at {self.top}: run in a mount namespace of its own: {mount.stderr}")
        self.addCleanup(subprocess.run, ["umount", "-l", self.top], check=True)
        self.releases = os.path.join(self.top, "releases")

    # Releases, and publish.sh run as scripts/dist runs it.

    def release(self, version, signed=False):
        """A fake release of VERSION, made once."""
        path = os.path.join(self.releases, version + ("-signed" if signed else ""))
        return path if os.path.isdir(path) else fake(path, version, signed)

    def variant(self, name, version, *changes):
        """NAME, a copy of VERSION's release changed by CHANGES (functions of its path)."""
        path = os.path.join(self.releases, name)
        shutil.copytree(self.release(version), path, symlinks=True)
        for change in changes:
            change(path)
        return path

    def publish(self, *args):
        """publish.sh ARGS."""
        return subprocess.run([BASH, PUBLISH, *args], capture_output=True, text=True, env=ENV, check=False)

    def published(self, source, directory, name):
        """SOURCE published as DIRECTORY/NAME, which the test needs."""
        run = self.publish("publish", source, directory, name)
        self.assertEqual(run.returncode, 0, f"publishing {name} for the test: {run.stderr}")

    def publish_into(self, source, directory, name, expected, message=None):
        """publish.sh publish SOURCE DIRECTORY NAME: it publishes (EXPECTED 0),
        finds the same bytes there and does nothing ("same"), or refuses (1)
        saying MESSAGE (a regular expression) and leaves DIRECTORY as it was."""
        before = snapshot(directory)
        run = self.publish("publish", source, directory, name)
        if expected == 1:
            self.assertNotEqual(run.returncode, 0, "published")
            self.assertRegex(run.stderr, message)
            self.assertEqual(snapshot(directory), before, "changed")
        elif expected == "same":
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(f"{name} is published already, with these same bytes: nothing to do", run.stdout)
            self.assertEqual(snapshot(directory), before, "changed")
        else:
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertRegex(run.stdout, f"published .*/{re.escape(name)}\n$")
            self.assertEqual(snapshot(os.path.join(directory, name)), snapshot(source), "not the release")

            # Nothing else changed, but the lock and what a stopped publish left.
            def rest(entries):
                mine = rf"({re.escape(name)}|\.daytest-lock|\.daytest-(staging|link)\.[^/]*)(/.*)?"
                return [entry for entry in entries or () if not re.fullmatch(mine, entry[0])]

            self.assertEqual(rest(snapshot(directory)), rest(before), "others changed")
            self.assertEqual(entries(directory, r"\.daytest-(staging|link)\..*"), [], "left")
            self.assertEqual(read(os.path.join(directory, ".daytest-lock")), "", "the lock holds something")
            self.all_verify(directory)
        return run

    def all_verify(self, directory, but=None):
        """Every release and repositories in DIRECTORY (but BUT) verify."""
        for name in entries(directory, r"(daytest-|repo-).*"):
            if name != but and os.path.isdir(os.path.join(directory, name)):
                self.assertTrue(verifies(os.path.join(directory, name)), f"{name} does not verify")

    # publish.sh through the stand-ins, step by step.

    def run_at(self, at, do, *args):
        """publish.sh ARGS through the stand-ins, in a session of its own,
        with DO (step.py's STEP_DO, a list) at the step AT."""
        wrap = os.path.join(self.top, "wrap")
        if not os.path.isdir(wrap):
            os.mkdir(wrap)
            for command in COMMANDS:
                os.symlink(STEP, os.path.join(wrap, command))
        steps = os.path.join(self.top, "steps")
        shutil.rmtree(steps, ignore_errors=True)
        os.mkdir(steps)
        env = dict(ENV, PATH=wrap, STEP_DIR=steps, STEP_PATH=ENV["PATH"], STEP_AT=at or "",
                   STEP_DO=json.dumps(do or []))
        argv = [BASH, PUBLISH, *args]
        with subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                              start_new_session=True) as process:
            try:
                # Each of its processes holds the output: all have ended
                # once it is read to its end.
                out, err = process.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                raise
        status = 128 - process.returncode if process.returncode < 0 else process.returncode
        log = [json.loads(line) for line in read(os.path.join(steps, "log")).splitlines()]
        run = os.path.join(steps, "run")
        return Run(status, out, err, process.pid, argv, log, json.loads(read(run)) if os.path.exists(run) else None)

    def fresh(self, template):
        """DIR, a copy of TEMPLATE."""
        directory = os.path.join(self.top, "dir")
        if os.path.lexists(directory):
            shutil.rmtree(directory)
        shutil.copytree(template, directory, symlinks=True)
        return directory

    def prepare(self):
        """1.0.0 published in a template, and 1.0.1 to publish beside it:
        the steps of that publish, and the index of the one that renames."""
        self.template = os.path.join(self.top, "template")
        self.published(self.release("1.0.0"), self.template, "daytest-1.0.0")
        self.earlier = snapshot(os.path.join(self.template, "daytest-1.0.0"))
        run = self.run_at(None, None, "publish", self.release("1.0.1"), self.fresh(self.template), "daytest-1.0.1")
        self.assertEqual(run.status, 0, f"the publish through the stand-ins: {run.err}")
        steps = [entry["step"] for entry in run.log]
        self.assertIn("mv:1", steps, "no rename among the steps")
        return steps, steps.index("mv:1")

    def after(self, directory):
        """The earlier release as it was, every release verifying, the new one
        whole or not there, nothing else but the lock and staging directories."""
        self.assertEqual(snapshot(os.path.join(directory, "daytest-1.0.0")), self.earlier, "the earlier one changed")
        self.all_verify(directory)
        if os.path.lexists(os.path.join(directory, "daytest-1.0.1")):
            self.assertEqual(snapshot(os.path.join(directory, "daytest-1.0.1")), snapshot(self.release("1.0.1")),
                             "daytest-1.0.1 is not the release")
        self.assertEqual(entries(directory, r"(?!daytest-1\.0\.[01]$|\.daytest-lock$|\.daytest-staging\.).*"), [])

    def recovers(self, directory):
        """The next publish, with nothing removed by hand, publishes the
        release (or finds it there), and leaves no staging directory."""
        run = self.publish("publish", self.release("1.0.1"), directory, "daytest-1.0.1")
        self.assertEqual(run.returncode, 0, f"the next publish: {run.stderr}")
        self.assertEqual(snapshot(os.path.join(directory, "daytest-1.0.1")), snapshot(self.release("1.0.1")),
                         "the next publish: daytest-1.0.1 is not the release")
        self.assertEqual(entries(directory, r"\.daytest-staging\..*"), [], "the next publish left a staging directory")
        self.after(directory)

    def ended(self, run, action):
        """RUN, stopped by ACTION, ended with the signal's status, or if the
        step failed, with 0 or a word of why."""
        if action in SIGNALS:
            self.assertEqual(run.status, 128 + SIGNALS[action], run.err)
        elif run.status != 0:
            self.assertNotEqual(run.err, "", f"status {run.status}, and no word of why")

    def stopped(self, action):
        """A publish beside an earlier release stopped at each of its steps
        by ACTION: the release there after the step that renames, or if it
        ends with 0 (a sync after the rename failing), and not otherwise;
        every release verifying; the next publish succeeding."""
        steps, rename = self.prepare()
        for i, step in enumerate(steps):
            with self.subTest(step=step):
                directory = self.fresh(self.template)
                run = self.run_at(step, [action], "publish", self.release("1.0.1"), directory, "daytest-1.0.1")
                self.ended(run, action)
                if i > rename or run.status == 0:
                    self.assertTrue(os.path.isdir(os.path.join(directory, "daytest-1.0.1")),
                                    f"not there, status {run.status}: {run.out}")
                else:
                    self.assertFalse(os.path.lexists(os.path.join(directory, "daytest-1.0.1")),
                                     f"status {run.status}, and daytest-1.0.1 there")
                self.after(directory)
                self.recovers(directory)

    def taken(self, action):
        """At each step, something (ACTION: dir, file) made where the release
        goes, or its directory made immutable: refused up to the step that
        renames, published after it; what was made never replaced, and named."""
        steps, rename = self.prepare()
        for i, step in enumerate(steps):
            with self.subTest(step=step):
                directory = self.fresh(self.template)
                release = os.path.join(directory, "daytest-1.0.1")
                if action == "immutable":
                    self.addCleanup(subprocess.run, ["chattr", "-i", directory], check=False)
                    do = ["immutable", directory]
                else:
                    do = [action, release]
                run = self.run_at(step, do, "publish", self.release("1.0.1"), directory, "daytest-1.0.1")
                if i > rename:
                    self.assertEqual(run.status, 0, f"after the rename: {run.err}")
                    self.assertEqual(snapshot(release), snapshot(self.release("1.0.1")), "not the release")
                else:
                    self.assertNotEqual(run.status, 0, "published before the rename")
                    self.assertNotEqual(run.err, "", "no word of why")
                if action == "immutable":
                    subprocess.run(["chattr", "-i", directory], check=True)
                    self.after(directory)
                    self.recovers(directory)
                    continue
                if run.status != 0:
                    if action == "dir":
                        self.assertEqual(os.listdir(release), [], "what was made there was changed")
                    else:
                        self.assertEqual(read(release), "mine\n", "what was made there was changed")
                    self.assertIn("daytest-1.0.1", run.err, "the refusal does not name it")
                self.assertEqual(snapshot(os.path.join(directory, "daytest-1.0.0")), self.earlier)
                self.all_verify(directory, but=None if run.status == 0 else "daytest-1.0.1")
                self.assertEqual(entries(directory, r"\.daytest-staging\..*"), [], "a staging directory left")

    def link_into(self, directory, name, want, message=None, stream="out", to="repo"):
        """publish.sh link DIRECTORY NAME [TO] makes TO (repo, or latest) lead
        to WANT, saying MESSAGE (a regular expression) on STREAM; nothing
        else changed, but for a link that a stopped publish_link left, which
        goes."""

        def rest():
            mine = rf"{to}|\.daytest-link\.[0-9]+"
            return [entry for entry in snapshot(directory) if not re.fullmatch(mine, entry[0])]

        before = rest()
        run = self.publish("link", directory, name, *([to] if to != "repo" else []))
        self.assertEqual(os.readlink(os.path.join(directory, to)), want, run.stderr)
        if message:
            self.assertRegex(run.stdout if stream == "out" else run.stderr, message)
        if stream == "err":
            self.assertEqual(run.returncode, 1, "not refused")
        self.assertEqual(rest(), before, "changed the rest")
        return run

    def link_template(self, *versions):
        """A template with the repositories of each of VERSIONS, repo-VERSION."""
        template = os.path.join(self.top, "link-template")
        for version in versions:
            self.published(self.release(version), template, f"repo-{version}")
        return template

    def link_stopped(self, action):
        """The link to repo-1.0.1, from repo-1.0.0, stopped at each of its
        steps by ACTION: repo leads to the one or the other, and the next
        publish_link makes it lead to repo-1.0.1."""
        template = self.link_template("1.0.0", "1.0.1")
        self.assertEqual(self.publish("link", template, "repo-1.0.0").returncode, 0)
        run = self.run_at(None, None, "link", self.fresh(template), "repo-1.0.1")
        self.assertEqual(run.status, 0, run.err)
        steps = [entry["step"] for entry in run.log]
        self.assertIn("mv:1", steps, "no rename among the steps of the link")
        for step in steps:
            with self.subTest(step=step):
                directory = self.fresh(template)
                run = self.run_at(step, [action], "link", directory, "repo-1.0.1")
                self.ended(run, action)
                self.assertIn(os.readlink(os.path.join(directory, "repo")), ("repo-1.0.0", "repo-1.0.1"))
                self.all_verify(directory)
                self.link_into(directory, "repo-1.0.1", "repo-1.0.1")
                self.assertEqual(entries(directory, r"\.daytest-link\..*"), [], "a link left")

    # The tests.

    def test_directories(self):
        """The directories a release may go into, and those it must not (each
        left as it was): one row each, in a directory of its own."""
        r = self.release

        def holding(*makes):
            def make(directory):
                os.makedirs(directory, exist_ok=True)
                for each in makes:
                    each(directory)
            return make

        def published(version, name):
            return lambda directory: self.published(r(version), directory, name)

        def file(name, text="mine\n"):
            return lambda directory: write(os.path.join(directory, name), text)

        def link(name, target):
            return lambda directory: os.symlink(target, os.path.join(directory, name))

        def copy(version, name):
            return lambda directory: shutil.copytree(r(version), os.path.join(directory, name), symlinks=True)

        def read_only(directory):
            os.makedirs(directory)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "ro", "daytest-ro", directory], check=True)
            self.addCleanup(subprocess.run, ["umount", directory], check=True)

        def linked(directory):
            os.makedirs(directory + "-target")
            os.symlink(os.path.basename(directory) + "-target", directory)

        def beside(directory):
            # A published directory outside DIR.
            self.published(r("0.1"), os.path.join(os.path.dirname(directory), "elsewhere"), "repo-0.1")

        def with_sub_repo(directory):
            # A release, sub, in which sub/repo is a directory with a SHA256SUMS.
            sub = os.path.join(directory, "sub")
            write(os.path.join(sub, "repo", "SHA256SUMS"), "")
            list_sums(sub, ["repo/SHA256SUMS"])

        no_release = "holds {}, which is no release"
        rows = (
            # what, DIR (in a directory of the row's own), made by, release, name, expected, message
            ("an empty directory", "dir", holding(), r("1.0.0"), "daytest-1.0.0", 0, None),
            ("a missing directory", "missing/below", None, r("1.0.0"), "daytest-1.0.0", 0, None),
            ("a path with a space", "with space", holding(), r("1.0.0"), "daytest-1.0.0", 0, None),
            ("a link to a directory", "link", linked, r("0.9.0"), "daytest-0.9.0", 0, None),
            ("a new version beside the earlier one", "dir", holding(published(r("1.0.0"), "daytest-1.0.0")), r("1.0.1"),
             "daytest-1.0.1", 0, None),
            ("the same release again", "dir", holding(published(r("1.0.0"), "daytest-1.0.0")), r("1.0.0"),
             "daytest-1.0.0", "same", None),
            ("a staging directory left by a stopped publish", "dir",
             holding(file(".daytest-staging.AbC123/daytest_1.0.0-1_amd64.deb", "half a copy\n")), r("1.0.0"),
             "daytest-1.0.0", 0, None),
            ("the link to the repositories", "dir",
             holding(published("0.9.0", "repo-0.9.0"), link("repo", "repo-0.9.0")),
             r("1.0.0"), "daytest-1.0.0", 0, None),
            ("the link to the newest release", "dir",
             holding(published("0.9.0", "daytest-0.9.0"), link("latest", "daytest-0.9.0")),
             r("1.0.0"), "daytest-1.0.0", 0, None),
            ("a link that a stopped publish_link left", "dir",
             holding(published("0.9.0", "repo-0.9.0"), link(".daytest-link.123", "repo-0.9.0")), r("1.0.0"),
             "daytest-1.0.0", 0, None),
            ("a lock that an earlier publisher wrote its name into", "dir",
             holding(file(".daytest-lock", "scripts/dist of 0123abc (process 1 on host, since 2026-01-01 UTC)\n")),
             r("1.0.0"), "daytest-1.0.0", 0, None),
            ("a zip of the user's", "dir", holding(file("daytest-mine.zip")), r("1.0.0"), "daytest-1.0.0", 1,
             no_release.format(r"daytest-mine\.zip")),
            ("..keep", "dir", holding(file("..keep")), r("1.0.0"), "daytest-1.0.0", 1, no_release.format(r"\.\.keep")),
            ("a release's files, not in a directory of its own", "dir",
             lambda directory: shutil.copytree(r("1.0.0"), directory), r("1.0.1"), "daytest-1.0.1", 1,
             no_release.format(r"(SHA256SUMS|daytest[^ ]*|arch)")),
            ("a directory of the user's", "dir", holding(file("photos/cat.jpg")), r("1.0.0"), "daytest-1.0.0", 1,
             no_release.format("photos")),
            ("a link to a release", "dir", holding(copy("1.0.0", "elsewhere"), link("daytest-0.9.0", "elsewhere")),
             r("1.0.0"), "daytest-1.0.0", 1, no_release.format(r"daytest-0\.9\.0")),
            ("a link to nothing", "dangling", lambda directory: os.symlink("nowhere", directory), r("1.0.0"),
             "daytest-1.0.0", 1, "dangling is a symbolic link to nothing"),
            ("a file", "file", lambda directory: write(directory, "mine\n"), r("1.0.0"), "daytest-1.0.0", 1,
             "file is no directory"),
            ("a read-only directory", "ro", read_only, r("1.0.0"), "daytest-1.0.0", 1, "ro is not writable"),
            ("repo leading to nothing", "dir", holding(link("repo", "repo-0.9.0")), r("1.0.0"), "daytest-1.0.0", 1,
             no_release.format("repo")),
            ("repo leading to a directory of the user's", "dir",
             holding(file("photos/cat.jpg"), link("repo", "photos")),
             r("1.0.0"), "daytest-1.0.0", 1, no_release.format("(repo|photos)")),
            ("latest leading to a directory of the user's", "dir",
             holding(file("photos/cat.jpg"), link("latest", "photos")),
             r("1.0.0"), "daytest-1.0.0", 1, no_release.format("(latest|photos)")),
            ("a directory named repo", "dir", holding(lambda directory: fake(os.path.join(directory, "repo"), "0.9.0")),
             r("1.0.0"), "daytest-1.0.0", 1, no_release.format("repo")),
            ("repo leading to ../elsewhere/repo-0.1", "dir", holding(beside, link("repo", "../elsewhere/repo-0.1")),
             r("1.0.0"), "daytest-1.0.0", 1, no_release.format("repo")),
            ("repo leading to ./repo-1", "dir", holding(published("1", "repo-1"), link("repo", "./repo-1")), r("1.0.0"),
             "daytest-1.0.0", 1, no_release.format("repo")),
            ("repo leading to sub/repo", "dir", holding(with_sub_repo, link("repo", "sub/repo")), r("1.0.0"),
             "daytest-1.0.0", 1, no_release.format("repo")),
        )
        for i, (what, name, make, source, release, expected, message) in enumerate(rows):
            with self.subTest(what):
                around = os.path.join(self.top, "dirs", str(i))
                os.makedirs(around)
                directory = os.path.join(around, name)
                if make:
                    make(directory)
                before = snapshot(around)
                self.publish_into(source, directory, release, expected, message)
                if expected == 1:
                    self.assertEqual(snapshot(around), before, "changed")

    def test_releases(self):
        """What may be published: a name that is none, and a release that
        does not verify against its SHA256SUMS, which must name each of its
        files once, as find names it, and no other, are refused."""

        def damaged(path):
            write(os.path.join(path, "daytest-1.0.0-floppy.img"), "damaged\n")

        def more(path):
            write(os.path.join(path, "extra.txt"), "more\n")

        def aliased(name, alias):
            # ALIAS listed with NAME's sum.
            def change(path):
                with open(os.path.join(path, "SHA256SUMS"), "a", encoding="utf-8") as sums:
                    sums.write(f"{digest(os.path.join(path, name))}  {alias}\n")
            return change

        def listed_as(alias):
            # The .deb listed as ALIAS alone.
            return lambda path: list_sums(path, [alias if name == deb else name for name in names])

        def outside(name):
            # NAME lists a file outside the release.
            def change(path):
                write(os.path.join(self.releases, "outside.txt"), "outside\n")
                with open(os.path.join(path, "SHA256SUMS"), "a", encoding="utf-8") as sums:
                    sums.write(f"{digest(os.path.join(self.releases, 'outside.txt'))}  {name}\n")
            return change

        def linked_sums(path):
            os.rename(os.path.join(path, "SHA256SUMS"), path + ".sums")
            os.symlink(f"../{os.path.basename(path)}.sums", os.path.join(path, "SHA256SUMS"))

        def top_link(path):
            os.symlink("SHA256SUMS", os.path.join(path, "sums"))

        def listed_link(path):
            # A link in a directory, listed with the sum of what it leads to.
            os.symlink("daytest-1.0.0-1-x86_64.pkg.tar.zst", os.path.join(path, "arch/x86_64/latest.pkg.tar.zst"))
            list_sums(path, names + ["arch/x86_64/latest.pkg.tar.zst"])

        def directory_link(path):
            os.symlink("x86_64", os.path.join(path, "arch/current"))

        def fifo(path):
            os.mkfifo(os.path.join(path, "arch/fifo"))

        def no_sums(path):
            os.remove(os.path.join(path, "SHA256SUMS"))

        def listed_signature(path):
            write(os.path.join(path, "SHA256SUMS.asc"), "the signature\n")
            list_sums(path, names + ["SHA256SUMS.asc"])

        def signature_directory(path):
            os.mkdir(os.path.join(path, "SHA256SUMS.asc"))

        def signature_link(path):
            write(path + ".asc", "the signature\n")
            os.symlink(f"../{os.path.basename(path)}.asc", os.path.join(path, "SHA256SUMS.asc"))

        v = self.variant
        deb, package = "daytest_1.0.0-1_amd64.deb", "x86_64/daytest-1.0.0-1-x86_64.pkg.tar.zst"
        names = [name.format("1.0.0") for name in FILES]
        rows = (
            # what, release, name, message
            ("the name ../up", self.release("1.0.0"), "../up", r"\.\./up is no name for a release"),
            ("a hidden name", self.release("1.0.0"), ".daytest-1.0.2", r"\.daytest-1\.0\.2 is no name for a release"),
            ("a damaged release", v("damaged", "1.0.0", damaged), None, None),
            ("a file that SHA256SUMS leaves out", v("more", "1.0.0", more), None, None),
            ("a file listed twice", v("twice", "1.0.0", aliased(deb, deb)), None, None),
            ("a file listed twice, and one left out", v("twice-more", "1.0.0", more, aliased(deb, deb)), None, None),
            ("x and ./x, and one left out", v("dot", "1.0.0", more, aliased(deb, "./" + deb)), None, None),
            ("./x alone for x", v("dot-alone", "1.0.0", listed_as("./" + deb)), None, None),
            ("a//b, and one left out", v("slashes", "1.0.0", more, aliased("arch/" + package, "arch//" + package)),
             None, None),
            ("a/./b, and one left out", v("dot-inside", "1.0.0", more, aliased("arch/" + package, "arch/./" + package)),
             None, None),
            ("../x, and one left out", v("up", "1.0.0", more, outside("../outside.txt")), None, None),
            ("an absolute name, and one left out",
             v("absolute", "1.0.0", more, outside(os.path.join(self.releases, "outside.txt"))), None, None),
            ("SHA256SUMS a symbolic link", v("linked-sums", "1.0.0", linked_sums), None, None),
            ("a link", v("link", "1.0.0", top_link), None, None),
            ("a link in a directory, listed", v("listed-link", "1.0.0", listed_link), None, None),
            ("a link to a directory", v("directory-link", "1.0.0", directory_link), None, None),
            ("a FIFO", v("fifo", "1.0.0", fifo), None, None),
            ("no SHA256SUMS", v("no-sums", "1.0.0", no_sums), None, None),
            ("a SHA256SUMS that lists its signature", v("listed-signature", "1.0.0", listed_signature), None, None),
            ("a signature that is a directory", v("signature-directory", "1.0.0", signature_directory), None, None),
            ("a signature that is a symbolic link", v("signature-link", "1.0.0", signature_link), None, None),
            ("a release", self.release("1.0.3"), "daytest-1.0.3", None),
            ("a signed release", self.release("1.0.4", signed=True), "daytest-1.0.4", None),
        )
        template = os.path.join(self.top, "template")
        self.published(self.release("0.9.0"), template, "daytest-0.9.0")
        for what, release, name, message in rows:
            with self.subTest(what):
                directory = self.fresh(template)
                if name and not message:
                    self.publish_into(release, directory, name, 0)
                else:
                    self.publish_into(release, directory, name or "daytest-1.0.2", 1,
                                      message or f"{re.escape(release)} does not verify against its SHA256SUMS")

    def test_other_bytes(self):
        """A second publish of a published name, with other bytes: refused,
        saying what differs, the files, or the keys that signed."""
        home = os.path.join(self.top, "gnupg")
        os.mkdir(home, 0o700)

        def gpg(*args):
            return subprocess.run(["gpg", "--homedir", home, "--batch", "--pinentry-mode", "loopback",
                                   "--passphrase", "", *args], capture_output=True, text=True, check=True).stdout

        # The agent that gpg starts for the keys goes with the test.
        for command in ("--remove-socketdir",), ("--kill", "all"):
            self.addCleanup(subprocess.run, ["gpgconf", "--homedir", home, *command], capture_output=True, check=False)
        keys = []
        for user in ("releaser <releaser@example.org>", "another <another@example.org>"):
            gpg("--quick-generate-key", user, "ed25519", "sign", "never")
            keys.append(re.findall(r"^fpr:+([0-9A-F]{40}):", gpg("--with-colons", "--list-keys", user), re.M)[0])

        def signed(key, *options):
            def sign(path):
                os.remove(os.path.join(path, "SHA256SUMS.asc"))
                gpg("--local-user", key, *options, "--armor", "--detach-sign", "-o",
                    os.path.join(path, "SHA256SUMS.asc"), os.path.join(path, "SHA256SUMS"))
            return sign

        release = os.path.join(self.releases, "signed")
        fake(release, "1.0.0", signed=True)
        files = [name.format("1.0.0") for name in FILES]
        signed(keys[0])(release)

        def variant(name, *changes):
            path = os.path.join(self.releases, name)
            shutil.copytree(release, path)
            for change in changes:
                change(path)
            return path

        def changed(*names):
            def change(path):
                for name in names:
                    with open(os.path.join(path, name), "a", encoding="utf-8") as file:
                        file.write("another commit\n")
            return change

        def listed(names):
            return lambda path: list_sums(path, names)

        def removed(name):
            return lambda path: os.remove(os.path.join(path, name))

        def written(name, text):
            return lambda path: write(os.path.join(path, name), text)

        template = os.path.join(self.top, "template")
        self.published(release, template, "daytest-1.0.0")
        published = os.path.join("{dir}", "daytest-1.0.0")
        rows = (
            # what, the release, what is said, the published one changed by
            ("the same bytes", release, None, None),
            ("another commit's sources and .deb", variant("commit", changed(files[0], files[1]), listed(files)),
             f"other bytes for {files[0]}, {files[1]}", None),
            ("a file more", variant("more", written("extra.txt", "more\n"), listed(files + ["extra.txt"])),
             "files only in {source}: extra.txt", None),
            ("a file less", variant("less", removed(files[2]), listed(files[:2] + files[3:])),
             f"files only in {published}: {files[2]}", None),
            ("a file less, another's bytes and a file more",
             variant("all", removed(files[2]), written("extra.txt", "more\n"), changed(files[0]),
                     listed(files[:2] + files[3:] + ["extra.txt"])),
             f"other bytes for {files[0]}; files only in {{source}}: extra.txt; files only in {published}: {files[2]}",
             None),
            ("the files listed in another order", variant("order", listed(files[::-1])),
             "the same files, listed otherwise in SHA256SUMS", None),
            ("signed by another key", variant("key", signed(keys[1])),
             f"the same files, signed (SHA256SUMS.asc) by another key: key {keys[1]}, where the published one is "
             f"signed by key {keys[0]}", None),
            ("signed again by the same key", variant("again", signed(keys[0], "--digest-algo", "SHA512")),
             f"the same files, signed again (SHA256SUMS.asc) by the same key {keys[0]}", None),
            ("a signature that gpg cannot read", variant("unreadable", written("SHA256SUMS.asc", "no signature\n")),
             "the same files, signed (SHA256SUMS.asc) by another key: no key that gpg can read, where the published "
             f"one is signed by key {keys[0]}", None),
            ("unsigned", variant("unsigned", removed("SHA256SUMS.asc")),
             f"the same files; only {published} is signed (SHA256SUMS.asc)", None),
            ("the published one changed since", release,
             f"other bytes: {published} does not verify against its SHA256SUMS (it was changed after it was "
             "published?)",
             lambda directory: write(os.path.join(directory, "daytest-1.0.0", files[1]), "changed\n")),
        )
        for what, source, said, change in rows:
            with self.subTest(what):
                directory = self.fresh(template)
                if change:
                    change(directory)
                if said is None:
                    self.publish_into(source, directory, "daytest-1.0.0", "same")
                    continue
                run = self.publish_into(source, directory, "daytest-1.0.0", 1,
                                        r"daytest-1\.0\.0 is published already, with .*\. A published "
                                        r"release is never replaced: give this one another version, or another "
                                        r"directory\n$")
                self.assertIn(f"is published already, with {said.format(source=source, dir=directory)}. A published",
                              run.stderr)

    def test_lock(self):
        """The lock holds nothing, while a publish holds it too."""
        directory = os.path.join(self.top, "dir")
        run = self.run_at("cp:1", ["copy", os.path.join(directory, ".daytest-lock"), os.path.join(self.top, "seen")],
                          "publish", self.release("1.0.0"), directory, "daytest-1.0.0")
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(read(os.path.join(self.top, "seen")), "", "the lock held something")
        self.assertEqual(read(os.path.join(directory, ".daytest-lock")), "", "the lock holds something")

    def test_checked_again_under_the_lock(self):
        """What DIR holds is checked again once it is locked: a file of the
        user's made just after the lock is taken is refused."""
        steps, _ = self.prepare()
        after = steps[steps.index("flock:1") + 1]
        target = self.fresh(self.template)
        run = self.run_at(after, ["file", os.path.join(target, "photo.jpg")], "publish", self.release("1.0.1"),
                          target, "daytest-1.0.1")
        self.assertEqual(run.status, 1, "published")
        self.assertIn("holds photo.jpg, which is no release", run.err)
        self.assertFalse(os.path.lexists(os.path.join(target, "daytest-1.0.1")), "published")
        self.assertEqual(read(os.path.join(target, "photo.jpg")), "mine\n")

    def test_sync_order(self):
        """The copy synced, every file and directory of it, before its rename,
        and DIR after it; the new link synced (DIR) before it is renamed over
        repo, and DIR after."""
        directory = os.path.join(self.top, "dir")
        self.published(self.release("1.0.0"), directory, "repo-1.0.0")
        run = self.run_at(None, None, "publish", self.release("1.0.1"), directory, "repo-1.0.1")
        self.assertEqual(run.status, 0, run.err)
        steps = [(entry["step"].rpartition(":")[0], entry["argv"]) for entry in run.log]

        def at(command, argv=None):
            return [i for i, (name, args) in enumerate(steps) if name == command and (argv is None or args == argv)]

        def synced(paths, start, end):
            return {path for name, args in steps[start + 1:end] if name == "sync" for path in args} >= set(paths)

        renames = at("mv")
        self.assertEqual(len(renames), 1, steps)
        staging = steps[renames[0]][1][-2]
        self.assertEqual(steps[renames[0]][1], ["-n", "-T", "--", staging, os.path.join(directory, "repo-1.0.1")])
        copy = [staging] + [os.path.join(staging, path) for path, _ in snapshot(self.release("1.0.1"))]
        with self.subTest("the copy synced before its rename"):
            self.assertTrue(synced(copy, at("cp")[-1], renames[0]), steps)
        with self.subTest("DIR synced after the rename"):
            self.assertTrue(synced([directory], renames[0], len(steps)), steps)

        run = self.run_at(None, None, "link", directory, "repo-1.0.1")
        self.assertEqual(run.status, 0, run.err)
        steps = [(entry["step"].rpartition(":")[0], entry["argv"]) for entry in run.log]
        made, renames = at("ln"), at("mv")
        self.assertEqual((len(made), len(renames)), (1, 1), steps)
        self.assertEqual(steps[renames[0]][1][-1], os.path.join(directory, "repo"), steps)
        with self.subTest("the new link synced before mv -T"):
            self.assertTrue(made[0] < renames[0] and synced([directory], made[0], renames[0]), steps)
        with self.subTest("DIR synced after mv -T"):
            self.assertTrue(synced([directory], renames[0], len(steps)), steps)

    def test_full_disk(self):
        """A release published into a file system too small for it, beside an
        earlier one: refused, the earlier one as it was, nothing left."""
        small, big = os.path.join(self.top, "small"), os.path.join(self.top, "big")
        os.mkdir(small)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "daytest-full", small], check=True)
        self.addCleanup(subprocess.run, ["umount", small], check=True)
        directory = os.path.join(small, "dist")
        self.published(self.release("0.9.0"), directory, "daytest-0.9.0")
        os.mkdir(big)
        with open(os.path.join(big, "daytest-1.0.0.tar.gz"), "wb") as file:
            file.write(os.urandom(600000))
        list_sums(big, ["daytest-1.0.0.tar.gz"])
        self.publish_into(big, directory, "daytest-1.0.0", 1, "No space left on device")
        self.all_verify(directory)

    def test_stopped_by_TERM(self):
        self.stopped("TERM")

    def test_stopped_by_INT(self):
        self.stopped("INT")

    def test_stopped_by_KILL(self):
        self.stopped("KILL")

    def test_failing_at_each_step(self):
        self.stopped("fail")

    def test_taken_by_a_directory(self):
        self.taken("dir")

    def test_taken_by_a_file(self):
        self.taken("file")

    def test_immutable(self):
        self.taken("immutable")

    def test_corrupt(self):
        """The copy damaged at the step after cp, before it is verified: every
        file, or the signature alone, which SHA256SUMS does not cover."""
        steps, _ = self.prepare()
        after_copy = steps[steps.index("cp:1") + 1]
        source = self.release("1.0.1", signed=True)
        for what, damaged in (("every file", ""), ("the signature alone", "/SHA256SUMS.asc")):
            with self.subTest(what):
                directory = self.fresh(self.template)
                run = self.run_at(after_copy, ["corrupt", f"{directory}/.daytest-staging.*{damaged}"], "publish",
                                  source, directory, "daytest-1.0.1")
                self.assertEqual(run.status, 1, "published")
                self.assertFalse(os.path.lexists(os.path.join(directory, "daytest-1.0.1")), "published")
                self.assertRegex(run.err, "the copy in .* does not verify")
                self.after(directory)
                self.assertEqual(entries(directory, r"\.daytest-staging\..*"), [], "a staging directory left")

    def test_concurrent(self):
        """A second publish, of 1.0.2, at each step of the first: it publishes
        (before the first holds the lock), or it is refused, naming the
        process that holds it; the first publishes either way."""
        steps, _ = self.prepare()
        published = refused = 0
        for step in steps:
            with self.subTest(step=step):
                directory = self.fresh(self.template)
                run = self.run_at(step, ["run", BASH, PUBLISH, "publish", self.release("1.0.2"), directory,
                                         "daytest-1.0.2"], "publish", self.release("1.0.1"), directory, "daytest-1.0.1")
                self.assertEqual(run.status, 0, f"the first: {run.err}")
                self.assertEqual(snapshot(os.path.join(directory, "daytest-1.0.1")), snapshot(self.release("1.0.1")))
                if run.run["status"] == 0:
                    published += 1
                    self.assertEqual(snapshot(os.path.join(directory, "daytest-1.0.2")),
                                     snapshot(self.release("1.0.2")), "the second said it published, and did not")
                else:
                    refused += 1
                    self.assertEqual(run.run["err"], f"publish.sh: {directory} is being published into by process "
                                     f"{run.pid} ({' '.join(run.argv)}): try again when it has finished, or give "
                                     f"another directory\n")
                    self.assertFalse(os.path.lexists(os.path.join(directory, "daytest-1.0.2")))
                self.all_verify(directory)
        self.assertGreater(published, 0, "the second was published at no step")
        self.assertGreater(refused, 0, "the second was refused at no step")

    def test_link(self):
        """DIR/repo made to lead to the newest repositories, by version (1.0.10
        after 1.0.9), never to older ones nor to what is no published
        directory; a repo with a path, made under the lock, refused; and
        DIR/latest, to the newest release, alike; no link of another name."""
        template = self.link_template("1.0.0", "1.0.1", "1.0.9", "1.0.10")
        rows = (
            # what, repo before, name, repo after, message, stream
            ("the first repositories", None, "repo-1.0.0", "repo-1.0.0", r"repo leads to repo-1\.0\.0\n$", "out"),
            ("the first again", "repo-1.0.0", "repo-1.0.0", "repo-1.0.0", None, "out"),
            ("the next ones", "repo-1.0.0", "repo-1.0.1", "repo-1.0.1", r"repo leads to repo-1\.0\.1\n$", "out"),
            ("the first, after the next", "repo-1.0.1", "repo-1.0.0", "repo-1.0.1",
             r"leads to repo-1\.0\.1, which is newer than repo-1\.0\.0", "out"),
            ("1.0.10 after 1.0.9", "repo-1.0.9", "repo-1.0.10", "repo-1.0.10", r"repo leads to repo-1\.0\.10\n$",
             "out"),
            ("1.0.9 after 1.0.10", "repo-1.0.10", "repo-1.0.9", "repo-1.0.10",
             r"leads to repo-1\.0\.10, which is newer than repo-1\.0\.9", "out"),
            ("what is not there", "repo-1.0.1", "repo-1.0.2", "repo-1.0.1", r"repo-1\.0\.2 is no published directory",
             "err"),
            ("a name with a slash", "repo-1.0.1", "../repo-1.0.1", "repo-1.0.1",
             r"\.\./repo-1\.0\.1 is no name for a published directory", "err"),
        )
        for what, before, name, want, message, stream in rows:
            with self.subTest(what):
                directory = self.fresh(template)
                if before:
                    os.symlink(before, os.path.join(directory, "repo"))
                self.link_into(directory, name, want, message, stream)
        # latest, to the newest release, as repo is made: by version, never
        # back; beside repo, which stays as it is; and no other name.
        releases = os.path.join(self.top, "link-releases")
        for version in ("1.0.9", "1.0.10"):
            self.published(self.release(version), releases, f"daytest-{version}")
        for what, before, name, want, message in (
            ("the first release", None, "daytest-1.0.9", "daytest-1.0.9", r"latest leads to daytest-1\.0\.9\n$"),
            ("1.0.10 after 1.0.9", "daytest-1.0.9", "daytest-1.0.10", "daytest-1.0.10",
             r"latest leads to daytest-1\.0\.10\n$"),
            ("1.0.9 after 1.0.10", "daytest-1.0.10", "daytest-1.0.9", "daytest-1.0.10",
             r"leads to daytest-1\.0\.10, which is newer than daytest-1\.0\.9"),
        ):
            with self.subTest(f"latest: {what}"):
                directory = self.fresh(releases)
                if before:
                    os.symlink(before, os.path.join(directory, "latest"))
                self.link_into(directory, name, want, message, "out", "latest")
        with self.subTest("another name than repo or latest"):
            directory = self.fresh(releases)
            before = snapshot(directory)
            run = self.publish("link", directory, "daytest-1.0.9", "newest")
            self.assertEqual(run.returncode, 1, "not refused")
            self.assertIn("newest is no link that publish_link makes", run.stderr)
            self.assertEqual(snapshot(directory), before, "changed")
        # The last readlink is publish_link's own.
        raced = os.path.join(self.top, "raced")
        shutil.copytree(template, raced, symlinks=True)
        os.symlink("repo-1.0.0", os.path.join(raced, "repo"))
        write(os.path.join(raced, "sub", "repo", "SHA256SUMS"), "")
        list_sums(os.path.join(raced, "sub"), ["repo/SHA256SUMS"])
        self.published(self.release("0.1"), os.path.join(self.top, "elsewhere"), "repo-0.1")
        run = self.run_at(None, None, "link", self.fresh(raced), "repo-1.0.1")
        last = [entry["step"] for entry in run.log if entry["step"].startswith("readlink:")][-1]
        for target in ("../elsewhere/repo-0.1", "./repo-1.0.0", "sub/repo"):
            with self.subTest(f"repo made to lead to {target} under the lock"):
                directory = self.fresh(raced)
                run = self.run_at(last, ["link", os.path.join(directory, "repo"), target], "link", directory,
                                  "repo-1.0.1")
                self.assertEqual(run.status, 1, f"not refused: {run.out}")
                self.assertIn("repo is no link to a published directory beside it: left as it is", run.err)
                self.assertEqual(os.readlink(os.path.join(directory, "repo")), target)

    def test_link_stopped_by_TERM(self):
        self.link_stopped("TERM")

    def test_link_stopped_by_KILL(self):
        self.link_stopped("KILL")

    def test_link_failing_at_each_step(self):
        self.link_stopped("fail")

    def test_release(self):
        """The release that scripts/dist published: published again, nothing
        done; a copy with another commit's sources refused under its name,
        saying so, and published beside it under the next version's."""
        release, published = os.environ.get("DAYTEST_RELEASE"), os.environ.get("DAYTEST_PUBLISHED")
        self.assertTrue(release and published, "no DAYTEST_RELEASE and DAYTEST_PUBLISHED")
        name = os.path.basename(release)
        head, _, last = name.rpartition(".")
        with self.subTest("again"):
            self.publish_into(release, published, name, "same")
        other = os.path.join(self.top, "other")
        shutil.copytree(release, other, symlinks=True)
        with open(os.path.join(other, f"{name}.tar.gz"), "a", encoding="utf-8") as sources:
            sources.write("another commit\n")
        lines = read(os.path.join(release, "SHA256SUMS")).splitlines()
        list_sums(other, [line[66:] for line in lines])
        copy = os.path.join(self.top, "published")
        shutil.copytree(published, copy, symlinks=True)
        with self.subTest("another commit's, under its name"):
            self.publish_into(other, copy, name, 1,
                              rf"{re.escape(name)} is published already, with other bytes for "
                              rf"{re.escape(name)}\.tar\.gz\. A published release is never replaced")
        with self.subTest("another commit's, as the next version"):
            self.publish_into(other, copy, f"{head}.{int(last) + 1}", 0)


if __name__ == "__main__":
    unittest.main()
