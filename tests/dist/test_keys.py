"""The releaser's key, as packaging/sign.sh checks it before anything is
built and signs with it: what it refuses (each row a key of the fixture's,
support.KEYS), what it takes, and what it leaves on disk."""
import os
import re
import shutil
import unittest

import support
from support import FIXTURE, TOP

# sign_check HOME PUBLIC KEY [PREVIOUS], then what it found.
CHECK = ('. "$1/sign.sh" && sign_check "$2" "$3" "$4" ${5:+"$5"} && '
         'echo "$sign_fingerprint" "$sign_previous" "$sign_time" "$sign_user"')


def head_epoch():
    """The time of the release commit, which every signature takes."""
    return int(support.git("-C", FIXTURE.clone, "log", "-1", "--format=%ct").strip())


def check(work, key, previous=None):
    """sign_check of KEY (a path) and PREVIOUS, at the release commit's time,
    in a home under WORK: its status, what it printed and said, and the
    directory of the public keys."""
    home, public = os.path.join(work, "gnupg"), os.path.join(work, "public")
    shutil.rmtree(public, ignore_errors=True)
    os.mkdir(public)
    result = support.run(["bash", "-c", CHECK, "sh", os.path.join(TOP, "packaging"), home, public, key,
                          previous or ""], env=support.environment(SOURCE_DATE_EPOCH=head_epoch(), LC_ALL="C"))
    return result, public


def created(key):
    """The time the test's key KEY was made."""
    said = support.show_keys(FIXTURE.key(key, "daytest.gpg"))
    return int(next(line.split(":")[5] for line in said.splitlines() if line.startswith("pub:")))


def signature_time(signature):
    said = support.output(["gpg", "--no-options", "--no-keyring", "--homedir", "/dev/null", "--batch",
                           "--list-packets", signature])
    return int(re.search(r"(?m)^\s*version \d+, created (\d+)", said)[1])


def readable(work, name, mode):
    """A copy of the releaser's key of MODE."""
    path = os.path.join(work, name)
    shutil.copy(FIXTURE.key("release"), path)
    os.chmod(path, mode)
    return path


class Check(unittest.TestCase):
    def test_refused(self):
        """Each key that sign_check refuses, saying why, and leaving no home,
        no link and no agent: expired after the commit and before today, its
        signing subkey so, revoked, made after today, ECDSA, readable by its
        group or by everyone, and as the key before a release's, the same
        key again, or one expired."""
        work = support.scratch(self)
        rows = (
            ("expired", FIXTURE.key("expired"), None,
             r"DAYTEST_SIGNING_KEY \(.*/expired/secret.asc\): its key [0-9A-F]{40} expired on .*: a release it signs"),
            ("expired_subkey", FIXTURE.key("expired_subkey"), None,
             r"DAYTEST_SIGNING_KEY \(.*\): its signing subkey [0-9A-F]{40} expired on "),
            ("revoked", FIXTURE.key("revoked"), None, r"DAYTEST_SIGNING_KEY \(.*\): its key [0-9A-F]{40} is revoked"),
            ("future", FIXTURE.key("future"), None,
             r"DAYTEST_SIGNING_KEY \(.*\): its key [0-9A-F]{40} is not valid yet: it was made on "),
            ("ecdsa", FIXTURE.key("ecdsa"), None,
             r"DAYTEST_SIGNING_KEY \(.*\): its key signs with ECDSA, whose signatures take a random number.*"
             r"rpmsign cannot sign with ECDSA"),
            ("world_readable", readable(work, "world.asc", 0o644), None,
             r"DAYTEST_SIGNING_KEY \(.*/world.asc\) can be read by others \(mode 644\): .*chmod 600"),
            ("group_readable", readable(work, "group.asc", 0o640), None, r"\(.*/group.asc\) can be read by others"),
            ("previous_the_same", FIXTURE.key("release"), FIXTURE.key("release"),
             r"DAYTEST_PREVIOUS_SIGNING_KEY \(.*\) holds the key of DAYTEST_SIGNING_KEY"),
            ("previous_expired", FIXTURE.key("new"), FIXTURE.key("expired"),
             r"DAYTEST_PREVIOUS_SIGNING_KEY \(.*/expired/secret.asc\): its key [0-9A-F]{40} expired on"),
        )
        for name, key, previous, message in rows:
            with self.subTest(name):
                result, _ = check(work, key, previous)
                self.assertNotEqual(result.returncode, 0, f"{name}: taken: {result.stdout}")
                self.assertRegex(result.stderr, message, f"{name}: not said")
                self.assertFalse(os.path.lexists(os.path.join(work, "gnupg")), f"{name}: the key's home left")
                self.assertEqual(support.links_into(work), [], f"{name}: links to the home left")
                support.none_left(self, work)

    def test_taken(self):
        """The keys that sign_check takes: the releaser's, an RSA key, one
        made after the commit, whose signatures then take its own time, and
        a move from the releaser's key to the new one, whose public keys the
        repositories then give both; the home removed after each, the
        maintainer the key's user ID."""
        work = support.scratch(self)
        epoch = head_epoch()
        for name, key, previous, time in (("release", "release", None, epoch), ("rsa", "rsa", None, epoch),
                                          ("young", "young", None, max(epoch, created("young"))),
                                          ("moved", "new", "release", epoch)):
            with self.subTest(name):
                result, public = check(work, FIXTURE.key(key), previous and FIXTURE.key(previous))
                self.assertEqual(result.returncode, 0, f"{name}: {support.tail(result.stderr)}")
                want = f"{FIXTURE.fingerprint(key)} {previous and FIXTURE.fingerprint(previous) or ''} {time} " \
                       f"{support.MAINTAINER}\n"
                self.assertEqual(result.stdout.replace("  ", " "), want.replace("  ", " "), f"{name}: what it found")
                self.assertFalse(os.path.lexists(os.path.join(work, "gnupg")), f"{name}: the key's home left")
                keys = support.show_keys(os.path.join(public, "daytest.gpg"))
                fingerprints = [line.split(":")[9] for line in keys.splitlines() if line.startswith("fpr:")]
                want_keys = [FIXTURE.fingerprint(key)] + ([FIXTURE.fingerprint(previous)] if previous else [])
                self.assertEqual([f for f in fingerprints if f in want_keys], want_keys,
                                 f"{name}: the repositories' keys")
                self.assertEqual(support.secrets_in(public), [], f"{name}: a secret key among the public ones")
        support.none_left(self, work)

    def test_young(self):
        """A key made after the commit signs at its own time, and the
        signature verifies: a signature dated the commit's time would be
        older than the key. The commit is a day older than the key, whenever
        the key was made."""
        work = support.scratch(self)
        signed_file = os.path.join(work, "signed")
        support.write(signed_file, "daytest\n")
        support.sign_with("young", os.path.join(work, "gnupg"), "sign_detached", signed_file, signed_file + ".sig",
                          epoch=created("young") - 86400)
        status, said = support.gpgv(signed_file + ".sig", signed_file, FIXTURE.key("young", "daytest.gpg"))
        self.assertEqual(status, 0, f"the young key's signature: {said}")
        self.assertEqual(signature_time(signed_file + ".sig"), created("young"), "the signature's time")

    def test_same_bytes(self):
        """The Ed25519 and the RSA key each sign the same file with the same
        bytes twice: a release of one commit is the same, signatures and
        all."""
        work = support.scratch(self)
        signed_file = os.path.join(work, "signed")
        support.write(signed_file, "daytest\n")
        for key in ("release", "rsa"):
            with self.subTest(key):
                signatures = []
                for number in range(2):
                    out = os.path.join(work, f"{key}-{number}.sig")
                    support.sign_with(key, os.path.join(work, "gnupg"), "sign_detached", signed_file, out,
                                      epoch=head_epoch())
                    signatures.append(support.read(out, "rb"))
                self.assertEqual(signatures[0], signatures[1], f"the {key} key signed the same file otherwise")


if __name__ == "__main__":
    unittest.main()
