"""The release fixture (support.py's head), made by the setup tests: the
test's keys, the commit that every signed release of the tests is built
from, the full release built there and again elsewhere, and the small
release of the host's rows alone, on which the repositories' tests start
without waiting for the full one."""
import os
import re
import shutil
import unittest

import support
from support import BASE_URL, FIXTURE, scripts_dist, signed


class Keys(unittest.TestCase):
    def test_keys(self):
        work = support.scratch(self)
        support.make_keys(FIXTURE.keys, work)
        for name in support.KEYS:
            self.assertRegex(FIXTURE.fingerprint(name), "^[0-9A-F]{40}$", f"{name}: no fingerprint")

    def test_long_home(self):
        """packaging/sign.sh signs in a home whose sockets' paths would be
        longer than a socket's path may be (deep in a TMPDIR), and leaves no
        agent and no link after it."""
        work = support.scratch(self)
        home = os.path.join(work, "0" * 120, "gnupg")
        os.makedirs(os.path.dirname(home))
        signed_file = os.path.join(work, "signed")
        support.write(signed_file, "daytest\n")
        support.sign_with("release", home, "sign_detached", signed_file, signed_file + ".sig")
        status, said = support.gpgv(signed_file + ".sig", signed_file, FIXTURE.key("release", "daytest.gpg"))
        self.assertEqual(status, 0, f"sign.sh in a home of {len(home)} bytes: its signature: {said}")
        self.assertFalse(os.path.lexists(home), "sign_end left the key's home")
        self.assertEqual(support.links_into(work), [], "sign_end left a link to the home")
        support.none_left(self, work)


class Clone(unittest.TestCase):
    def test_clone(self):
        """HEAD, with the README's published fingerprint and base URL made
        the test key's and the test's, committed at HEAD's time: what every
        signed release of the tests is built from."""
        clone = FIXTURE.clone
        shutil.rmtree(clone, ignore_errors=True)
        support.git("clone", "-q", support.TOP, clone)
        readme = os.path.join(clone, "README.md")
        text = support.read(readme)
        base = re.search(r"(?m)^baseurl=(.*)/repo/rpm$", support.readme_block(readme, "dnf-add"))
        published = re.search(r"(?m)^    ([0-9A-F]{40})$", text)
        self.assertTrue(base and published, "README.md: no base URL in the dnf lines, or no fingerprint")
        text = text.replace(base[1], BASE_URL).replace(published[1], FIXTURE.fingerprint())
        support.write(readme, text)
        epoch = support.git("-C", support.TOP, "log", "-1", "--format=%ct").strip()
        support.commit(clone, "The test's key and base URL in the README", epoch=epoch)
        self.assertEqual(support.git("-C", clone, "status", "--porcelain"), "")


class Build(unittest.TestCase):
    def test_build(self):
        """The full release, every row of targets.txt, into a directory given
        relative to the working directory, as a user may give it, and made
        anew: a release of another commit there would be refused."""
        shutil.rmtree(FIXTURE.published, ignore_errors=True)
        result = scripts_dist(FIXTURE.clone, "--no-setup", "dist", env=signed(), cwd=FIXTURE.build)
        self.assertEqual(result.returncode, 0, f"scripts/dist: status {result.returncode}")

    @support.isolated("uts", "pid")
    def test_elsewhere(self):
        """The second build, which must give the same bytes: another path,
        another zone and locale, and another order of the files in every
        directory. An ext4 directory lists its files in the order of their
        names' hashes, a tmpfs one in the order they were made, so a listing
        that is not sorted comes out differently. It runs after the first, at
        another time, which the times of the files it makes show, and with
        libfaketime's clock a day ahead, which any date it reads shows; the
        times of the files it reads are left as they are (NO_FAKE_STAT). As
        another user (nobody's uid, which owns the clone, a copy of the
        releaser's key and all it makes), on a host of another name, in
        namespaces of its own whose processes, gpg's agent among them, end
        with it: the tmpfs over /mnt, which that user can reach whatever the
        modes of the directories above this tree, and one over /dev/shm for
        libfaketime's files."""
        other = FIXTURE.elsewhere
        shutil.rmtree(other, ignore_errors=True)
        os.makedirs(other)
        for name, where in (("daytest-elsewhere", "/mnt"), ("daytest-shm", "/dev/shm")):
            support.output(["mount", "-t", "tmpfs", name, where])
        support.output(["hostname", "elsewhere.example"])
        support.git("clone", "-q", FIXTURE.clone, "/mnt/clone")
        for name in ("home", "tmp", "out"):
            os.mkdir(os.path.join("/mnt", name))
        shutil.copy(FIXTURE.key("release"), "/mnt/key.asc")
        support.output(["chown", "-R", "65534:65534", "/mnt"])
        env = signed(HOME="/mnt/home", USER="nobody", TMPDIR="/mnt/tmp", TZ="Pacific/Chatham", LC_ALL="C.UTF-8",
                     DAYTEST_SIGNING_KEY="/mnt/key.asc")
        # libfaketime preloaded once the user is nobody, by env: in setpriv
        # itself, root's, it would make its files as root's.
        faked = [f"LD_PRELOAD={support.variable('FAKETIME_LIBRARY')}", "FAKETIME=+1d", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                 "NO_FAKE_STAT=1"]
        umask = os.umask(0o077)
        try:
            result = support.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", *faked, "bash",
                                  "/mnt/clone/scripts/dist", "--no-setup", "/mnt/out"], env=env)
        finally:
            os.umask(umask)
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0,
                         "scripts/dist as another user on another host a day later, in a clone on a tmpfs")
        support.output(["cp", "-a", "/mnt/out", os.path.join(other, "dist")])
        support.output(["chown", "-R", "0:0", os.path.join(other, "dist")])


class Small(unittest.TestCase):
    def test_small(self):
        """The release of the host's rows alone, signed, with its
        repositories: what the repositories' tests take, and the next
        version beside (test_repos.Later)."""
        work = support.scratch(self)
        clone = os.path.join(work, "clone")
        support.host_clone(clone)
        shutil.rmtree(FIXTURE.small, ignore_errors=True)
        tmp = os.path.join(work, "tmp")
        os.mkdir(tmp)
        result = scripts_dist(clone, "--no-setup", FIXTURE.small, env=signed(TMPDIR=tmp))
        self.assertEqual(result.returncode, 0, f"scripts/dist of the host's rows: status {result.returncode}")
        support.none_left(self, tmp)
