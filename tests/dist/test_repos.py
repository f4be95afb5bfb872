"""The signed release, its signatures and its repositories, as users meet
them: on the small release (the host's rows alone) and the next version
beside it, built here (support.py's head), and on the full one. The README's
lines run as they stand in the release's own README, which names the test's
base URL and key; each client (apt, dnf, zypper, pacman) in a throwaway root
of its own, whose processes end with it, where the repositories are served
at the test's base URL."""
import filecmp
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import support
from support import BASE_URL, FIXTURE, SERVED, package_name


def version_key(name):
    """A name's version (repo-1.0.10, daytest-1.0.9) as numbers, for
    sorting."""
    return [int(number) for number in re.findall(r"[0-9]+", name)]


def versions(directory, prefix):
    """The versions of the directories PREFIX-VERSION in DIRECTORY, oldest
    first."""
    names = [name for name in support.files_in(directory)
             if re.fullmatch(re.escape(prefix) + r"-[0-9.]+", name) and not os.path.islink(os.path.join(directory, name))]
    return [name[len(prefix) + 1 :] for name in sorted(names, key=version_key)]


def keyring(name="release"):
    return FIXTURE.key(name, "daytest.gpg")


def verified(expect, what, signature, file, keyring_file=None):
    """gpgv takes SIGNATURE of FILE (a clear-signed FILE if SIGNATURE is
    None), with the releaser's key or KEYRING_FILE."""
    status, said = support.gpgv(signature, file, keyring_file or keyring())
    expect(status == 0 and re.search(r"(?m)^gpgv: Good signature from", said),
           f"{what}: gpgv: {said.strip().splitlines()[-1] if said.strip() else status}")


def repository(expect, directory, version):
    """DIRECTORY's repositories of VERSION: their files, each signature good,
    their packages the releases' own: every .deb and RPM of the releases in
    DIRECTORY up to VERSION, and pacman's, of VERSION alone."""
    repo = os.path.join(directory, f"repo-{version}")
    release = os.path.join(directory, support.release_name(version))
    earlier = [support.release_name(other) for other in versions(directory, "daytest")
               if version_key(other) <= version_key(version)]
    verified(expect, f"{os.path.basename(release)}/SHA256SUMS", os.path.join(release, "SHA256SUMS.asc"),
             os.path.join(release, "SHA256SUMS"))
    expect(filecmp.cmp(os.path.join(repo, "daytest.gpg"), keyring(), False),
           f"repo-{version} holds another key than the releaser's")
    dearmored = support.run(["gpg", "--dearmor"], input=support.read(os.path.join(repo, "daytest.asc"), "rb"),
                            binary=True).stdout
    expect(dearmored == support.read(os.path.join(repo, "daytest.gpg"), "rb"),
           f"repo-{version}: daytest.asc is not daytest.gpg armored")
    sums = support.run(["sha256sum", "--quiet", "--strict", "-c", "SHA256SUMS"], cwd=repo)
    expect(sums.returncode == 0, f"repo-{version}/SHA256SUMS does not hold: {support.tail(sums.stdout)}")
    # Every file of the repositories: the key, and each format's.
    listed = [line[66:] for line in support.read(os.path.join(repo, "SHA256SUMS")).splitlines()]
    got = sorted(name for name in listed
                 if not re.fullmatch(r"rpm/repodata/[0-9a-f]*-(primary|filelists|other)\.xml\.gz", name))
    want = ["daytest.asc", "daytest.gpg", "deb/dists/stable/Release", "deb/dists/stable/InRelease",
            "deb/dists/stable/Release.gpg", "rpm/daytest.repo", "rpm/repodata/repomd.xml",
            "rpm/repodata/repomd.xml.asc"]
    for arch in support.package_arches("deb", release, version):
        want += [f"deb/dists/stable/main/binary-{arch}/Packages", f"deb/dists/stable/main/binary-{arch}/Packages.gz"]
    packages = {}
    for name in earlier:
        for file in support.files_in(os.path.join(directory, name)):
            if file.endswith(".deb"):
                packages[f"deb/pool/main/d/daytest/{file}"] = os.path.join(directory, name, file)
            elif file.endswith(".rpm"):
                packages[f"rpm/{file}"] = os.path.join(directory, name, file)
    for arch in support.package_arches("arch", release, version):
        package = package_name("arch", arch, version)
        want += [f"arch/{arch}/{file}" for file in ("daytest.db", "daytest.db.sig", "daytest.files",
                                                   "daytest.files.sig")]
        for file in (package, package + ".sig"):
            packages[f"arch/{arch}/{file}"] = os.path.join(release, file)
    want = sorted(want + list(packages))
    expect(got == want, f"repo-{version} holds '{' '.join(got)}', expected '{' '.join(want)}'")
    metadata = sorted(re.sub("^[0-9a-f]{64}-", "", name)
                      for name in support.files_in(os.path.join(repo, "rpm", "repodata")))
    expect(metadata == ["filelists.xml.gz", "other.xml.gz", "primary.xml.gz", "repomd.xml", "repomd.xml.asc"],
           f"repo-{version}: rpm-md metadata: {' '.join(metadata)}")
    # The packages are the releases'.
    for name, file in packages.items():
        expect(os.path.exists(os.path.join(repo, name)) and filecmp.cmp(os.path.join(repo, name), file, False),
               f"repo-{version}/{name} is not the release's")
    # apt finds each .deb in the index of its architecture, which Release
    # names.
    dists = os.path.join(repo, "deb", "dists", "stable")
    arches = support.package_arches("deb", release, version)
    for arch in arches:
        index = os.path.join(dists, "main", f"binary-{arch}", "Packages")
        listed = sorted(f"{entry.get('Architecture')} {entry.get('Filename')}"
                        for entry in support.rfc822(support.read(index)) if entry) if os.path.exists(index) else []
        held = sorted(f"{arch} {name.removeprefix('deb/')}" for name in packages
                      if name.startswith("deb/") and name.endswith(f"_{arch}.deb"))
        expect(listed == held, f"repo-{version}: binary-{arch}/Packages lists '{' | '.join(listed)}', expected "
                               f"'{' | '.join(held)}'")
    named = support.rfc822(support.read(os.path.join(dists, "Release")))[0].get("Architectures", "").split()
    expect(sorted(named) == arches, f"repo-{version}: Release names the architectures '{' '.join(named)}', expected "
                                    f"'{' '.join(arches)}'")
    for arch in arches:
        apt_of(expect, arch, repo, os.path.join(release, package_name("deb", arch, version)))
    # Each signature.
    verified(expect, "InRelease", None, os.path.join(dists, "InRelease"))
    inside = support.run(["gpgv", "--keyring", keyring(), "-o", "-", os.path.join(dists, "InRelease")], binary=True)
    expect(inside.stdout == support.read(os.path.join(dists, "Release"), "rb"), "InRelease does not sign Release")
    verified(expect, "Release.gpg", os.path.join(dists, "Release.gpg"), os.path.join(dists, "Release"))
    repodata = os.path.join(repo, "rpm", "repodata")
    verified(expect, "repomd.xml.asc", os.path.join(repodata, "repomd.xml.asc"), os.path.join(repodata, "repomd.xml"))
    for arch in support.package_arches("arch", release, version):
        for file in ("daytest.db", "daytest.files"):
            path = os.path.join(repo, "arch", arch, file)
            verified(expect, f"repo-{version}/arch/{arch}/{file}.sig", path + ".sig", path)
    for file in support.files_in(release):
        path = os.path.join(release, file)
        if file.endswith(".pkg.tar.zst"):
            verified(expect, f"{file}.sig", path + ".sig", path)
        elif file.endswith(".rpm"):
            said = support.run(["rpmkeys", "--dbpath", FIXTURE.key("rpm", ".rpmdb"), "-K", path])
            said = (said.stdout + said.stderr).strip()
            expect(said == f"{path}: digests signatures OK", f"{file}: rpm -K: {said}")


def apt_of(expect, arch, repo, package):
    """apt of a system of ARCH (dpkg --print-architecture), with REPO's apt
    repository in its sources, signed by its key, downloads daytest's
    PACKAGE, the release's .deb of ARCH. Its own configuration alone, none
    of the host's; nothing installed."""
    with tempfile.TemporaryDirectory(prefix="daytest-apt.") as home:
        for directory in ("etc/apt.conf.d", "etc/preferences.d", "etc/sources.list.d", "state/lists/partial",
                          "cache/archives/partial", "download"):
            os.makedirs(os.path.join(home, directory))
        support.write(os.path.join(home, "state", "status"), "")
        support.write(os.path.join(home, "etc", "sources.list"),
                      f"deb [signed-by={repo}/daytest.gpg] file://{repo}/deb stable main\n")
        config = os.path.join(home, "apt.conf")
        support.write(config, f'Dir::Etc "{home}/etc"; Dir::State "{home}/state"; Dir::State::status '
                              f'"{home}/state/status"; Dir::Cache "{home}/cache"; APT::Architecture "{arch}"; '
                              f'APT::Architectures {{ "{arch}"; }}; Debug::NoLocking "true"; '
                              'APT::Sandbox::User "root";\n')
        env = support.environment(APT_CONFIG=config)
        download = os.path.join(home, "download")
        said = support.run(["apt-get", "-q", "update"], env=env)
        if said.returncode == 0:
            said = support.run(["apt-get", "-q", "download", "daytest"], env=env, cwd=download)
        got = support.files_in(download)
        name = os.path.basename(package)
        expect(said.returncode == 0 and got == [name] and filecmp.cmp(os.path.join(download, name), package, False),
               f"{os.path.basename(repo)}: apt of {arch} downloads '{' '.join(got)}', not the release's {name}: "
               f"{support.tail(said.stderr)}")


def link(directory, name):
    """Where the link DIRECTORY/NAME leads, or ''."""
    path = os.path.join(directory, name)
    return os.readlink(path) if os.path.islink(path) else ""


def signed(test, directory):
    """The signed releases in DIRECTORY and their repositories: repo leads to
    the newest repositories and latest to the newest release, and each
    release's repositories hold (repository)."""
    releases = versions(directory, "daytest")
    test.assertTrue(releases, f"no release in {directory}")
    with support.Expectations() as expect:
        repo, latest = link(directory, "repo"), link(directory, "latest")
        expect(repo == f"repo-{releases[-1]}", f"repo leads to '{repo}', not repo-{releases[-1]}")
        newest = support.release_name(releases[-1])
        expect(latest == newest, f"latest leads to '{latest}', not {newest}")
        for version in releases:
            repository(expect, directory, version)


def resign(key, file, signature, how="detached"):
    """SIGNATURE made again, of FILE, with the test's key KEY: detached,
    armored, or a clear-signed FILE."""
    call = ["sign_repository", file, signature + ".new",
            {"detached": "--binary", "armored": "--armor", "clear": "--clear"}[how]]
    work = tempfile.mkdtemp(prefix="daytest-resign.")
    try:
        support.sign_with(key, os.path.join(work, "gnupg"), *call)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    os.replace(signature + ".new", signature)


class Signed(unittest.TestCase):
    def test_release(self):
        """The full release and its repositories."""
        signed(self, FIXTURE.published)

    def test_later(self):
        """The small release and the next version beside it, whose
        repositories hold both."""
        signed(self, FIXTURE.later)

    def test_moved(self):
        """The small release and the next version beside it, whose
        repositories moved to the new key."""
        moved(self, FIXTURE.moved)

    def test_moved_guards(self):
        """Shown to fail on the moved repositories with InRelease signed by
        the new key alone, an earlier RPM left signed by the releaser's key,
        and the key files of the new key alone."""

        def new_inrelease(repo):
            dists = os.path.join(repo, "deb", "dists", "stable")
            resign("new", os.path.join(dists, "Release"), os.path.join(dists, "InRelease"), "clear")

        def earlier_rpm(repo):
            rpm = next(path for path in repo_rpms(repo) if FIXTURE.version in os.path.basename(path))
            shutil.copy(os.path.join(FIXTURE.small, support.release_name(FIXTURE.version), os.path.basename(rpm)), rpm)

        def new_keys(repo):
            for file in ("daytest.gpg", "daytest.asc"):
                shutil.copy(FIXTURE.key("new", file), os.path.join(repo, file))

        for change, message in ((new_inrelease, "InRelease is signed by .*, not "),
                                (earlier_rpm, r"rpmkeys -K with the new key: .*NOT OK"),
                                (new_keys, "daytest.gpg holds .*, not both keys")):
            with self.subTest(change.__name__):
                copy = os.path.join(support.scratch(self), "published")
                shutil.copytree(FIXTURE.moved, copy, symlinks=True)
                change(os.path.join(copy, f"repo-{versions(copy, 'repo')[-1]}"))
                with self.assertRaisesRegex(AssertionError, message):
                    moved(self, copy)

    def test_guards(self):
        """Shown to fail on a copy of the small release with InRelease signed
        by another key, its RPMs unsigned, a .deb of its apt repository
        changed, an index of an architecture (Packages) that does not list
        its .deb, one that is not what Release gives (apt refuses it), and a
        Release that does not name the architectures."""

        def other_inrelease(repo, release):
            dists = os.path.join(repo, "deb", "dists", "stable")
            resign("other", os.path.join(dists, "Release"), os.path.join(dists, "InRelease"), "clear")

        def unsigned_rpm(repo, release):
            rpms = [os.path.join(release, name) for name in support.files_in(release) if name.endswith(".rpm")]
            self.assertTrue(rpms, "no RPM in the small release")
            support.output(["rpmsign", "--delsign", *rpms])

        def changed_deb(repo, release):
            pool = os.path.join(repo, "deb", "pool", "main", "d", "daytest")
            support.write(os.path.join(pool, support.files_in(pool)[0]), "\n", "a")

        def unlisted_deb(repo, release):
            indexes = glob.glob(os.path.join(repo, "deb", "dists", "stable", "main", "binary-*", "Packages"))
            self.assertTrue(indexes, "no Packages in the small release's apt repository")
            support.write(indexes[0], "")

        def stale_release(repo, release):
            indexes = glob.glob(os.path.join(repo, "deb", "dists", "stable", "main", "binary-*", "Packages"))
            self.assertTrue(indexes, "no Packages in the small release's apt repository")
            support.write(indexes[0], "\n", "a")

        def unnamed_architecture(repo, release):
            path = os.path.join(repo, "deb", "dists", "stable", "Release")
            support.write(path, re.sub(r"(?m)^Architectures: .*$", "Architectures: none", support.read(path)))

        for change, message in ((other_inrelease, "InRelease: gpgv"), (unsigned_rpm, r"\.rpm: rpm -K"),
                                (changed_deb, r"_[0-9.]+-1_[a-z0-9]*\.deb is not the release's"),
                                (unlisted_deb, r"binary-[a-z0-9]+/Packages lists '', expected '[a-z0-9]+ pool/"),
                                (stale_release, r"apt of [a-z0-9]+ downloads '', not the release's daytest_"),
                                (unnamed_architecture, "Release names the architectures 'none', expected")):
            with self.subTest(change.__name__):
                copy = os.path.join(support.scratch(self), "published")
                shutil.copytree(FIXTURE.small, copy, symlinks=True)
                version = versions(copy, "daytest")[-1]
                change(os.path.join(copy, f"repo-{version}"), os.path.join(copy, support.release_name(version)))
                with self.assertRaisesRegex(AssertionError, message):
                    signed(self, copy)


class Unsigned(unittest.TestCase):
    def test_unsigned(self):
        """scripts/dist without a key, in a clone with one row: it says so in
        one line, and publishes a release without signatures or
        repositories, to which latest leads."""
        work = support.scratch(self)
        clone, out, tmp = (os.path.join(work, name) for name in ("clone", "out", "tmp"))
        support.git("clone", "-q", support.TOP, clone)
        support.keep_rows(clone, [support.target_rows("preset", source=clone)[0][0]])
        support.commit(clone, "one row")
        os.mkdir(tmp)
        result = support.run(["bash", os.path.join(clone, "scripts", "dist"), "--no-setup", out],
                             env=support.environment(DAYTEST_SIGNING_KEY=None, TMPDIR=tmp))
        self.assertEqual(result.returncode, 0, f"scripts/dist without a key: {support.tail(result.stderr)}")
        lines = [line for line in result.stderr.splitlines() if "DAYTEST_SIGNING_KEY" in line]
        self.assertEqual(len(lines), 1, f"scripts/dist without a key said so in {len(lines)} lines: {result.stderr}")
        self.assertRegex(lines[0], "^scripts/dist: no DAYTEST_SIGNING_KEY: the release is made unsigned, without "
                                   r".*repositories, naming the defaults \(https://example.org/daytest, the daytest "
                                   r"authors <daytest@example.org>\) where DAYTEST_BASE_URL or DAYTEST_MAINTAINER is "
                                   "not given$")
        name = support.release_name(FIXTURE.version)
        self.assertEqual(support.files_in(out), sorted([support.LOCK, name, "latest"]),
                         "scripts/dist without a key published")
        self.assertEqual(link(out, "latest"), name, "latest does not lead to the unsigned release")
        signatures = [os.path.join(root, file) for root, _, files in os.walk(out) for file in files
                      if file.endswith((".asc", ".sig"))]
        self.assertEqual(signatures, [], "a release without a key holds a signature")
        sums = support.run(["sha256sum", "--quiet", "--strict", "-c", "SHA256SUMS"], cwd=os.path.join(out, name))
        self.assertEqual(sums.returncode, 0, "the release without a key does not verify")
        # Its packages name the defaults, as it said.
        support.shipped(self, os.path.join(out, name), "https://example.org/daytest",
                          "the daytest authors <daytest@example.org>")


class Later(unittest.TestCase):
    def test_later(self):
        """The next version, from a clone of the release commit whose
        targets.txt holds the host's rows alone, built and signed by its
        scripts/dist into a copy of the small release: the earlier release and
        its repositories as they were, the new one's holding both versions,
        and repo leading to them; no process of it left running (shown to
        fail on an agent)."""
        work = support.scratch(self)
        version = FIXTURE.version
        next = support.next_version(version)
        clone, tmp = os.path.join(work, "clone"), os.path.join(work, "tmp")
        support.host_clone(clone)
        support.new_version(clone, version, next)
        support.commit(clone, next)
        shutil.rmtree(FIXTURE.later, ignore_errors=True)
        shutil.copytree(FIXTURE.small, FIXTURE.later, symlinks=True)
        os.mkdir(tmp)
        result = support.scripts_dist(clone, "--no-setup", FIXTURE.later, env=support.signed(TMPDIR=tmp))
        self.assertEqual(result.returncode, 0, f"scripts/dist of {next}: status {result.returncode}")
        # Nothing of it running after it, the agent of its key's home among
        # them; shown on an agent started there for the test.
        support.none_left(self, tmp)
        with support.GpgHome(os.path.join(tmp, "agent")) as home:
            subprocess.run(["gpg-agent", "--homedir", home.path, "--daemon"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            found = support.left(tmp)
        self.assertTrue(any("gpg-agent" in line for line in found),
                        f"the check of what scripts/dist left running took an agent: {found}")
        later = FIXTURE.later
        self.assertEqual(os.readlink(os.path.join(later, "repo")), f"repo-{next}")
        self.assertEqual(os.readlink(os.path.join(later, "latest")), support.release_name(next))
        for name in (support.release_name(version), f"repo-{version}"):
            support.same_files(self, f"{name} changed", os.path.join(FIXTURE.small, name), os.path.join(later, name))
        # The repositories of the next version hold both versions' .debs and
        # RPMs; pacman's, the newest alone.
        repo = os.path.join(later, f"repo-{next}")
        held = {}
        for root, _, files in os.walk(repo):
            for file in files:
                held.setdefault(file, []).append(os.path.join(root, file))
        for release in (support.release_name(next), support.release_name(version)):
            for file in support.files_in(os.path.join(later, release)):
                if file.endswith((".deb", ".rpm")):
                    path = os.path.join(later, release, file)
                    self.assertTrue(any(filecmp.cmp(path, other, False) for other in held.get(file, [])),
                                    f"repo-{next} lacks {file}")
        for arch in support.package_arches("arch", os.path.join(later, support.release_name(next)), next):
            zst = [file for file in support.files_in(os.path.join(repo, "arch", arch)) if file.endswith(".zst")]
            self.assertEqual(zst, [package_name("arch", arch, next)], f"repo-{next}'s pacman repository of {arch}")


class Moved(unittest.TestCase):
    def test_moved(self):
        """The next version, from a clone of the host's rows whose README
        names the new key, signed by it and given the releaser's key as the
        one its repositories move from (DAYTEST_PREVIOUS_SIGNING_KEY), into
        a copy of the small release."""
        work = support.scratch(self)
        clone, tmp = os.path.join(work, "clone"), os.path.join(work, "tmp")
        support.next_clone(clone, support.next_version(FIXTURE.version), "new")
        shutil.rmtree(FIXTURE.moved, ignore_errors=True)
        shutil.copytree(FIXTURE.small, FIXTURE.moved, symlinks=True)
        os.mkdir(tmp)
        result = support.scripts_dist(clone, "--no-setup", FIXTURE.moved,
                                      env=support.signed(TMPDIR=tmp, DAYTEST_SIGNING_KEY=FIXTURE.key("new"),
                                                         DAYTEST_PREVIOUS_SIGNING_KEY=FIXTURE.key("release")))
        self.assertEqual(result.returncode, 0, f"scripts/dist of the move: status {result.returncode}")
        support.none_left(self, tmp)


def signers(test, what, signature, file=None):
    """The fingerprints of the keys whose good signatures SIGNATURE (of FILE,
    or clear-signed) bears, by gpgv with the releaser's and the new key."""
    keyring = os.path.join(support.scratch(test), "both.gpg")
    support.write(keyring, support.read(keyring_of("release"), "rb") + support.read(keyring_of("new"), "rb"), "wb")
    result = support.run(["gpgv", "--status-fd", "1", "--keyring", keyring, signature] + ([file] if file else []))
    test.assertEqual(result.returncode, 0, f"{what}: gpgv: {support.tail(result.stderr)}")
    return sorted(line.split()[-1] for line in result.stdout.splitlines() if line.startswith("[GNUPG:] VALIDSIG "))


def keyring_of(name):
    return FIXTURE.key(name, "daytest.gpg")


def moved(test, directory):
    """The repositories of DIRECTORY's newest version, which moved to the new
    key: their metadata signed by both keys (InRelease, Release.gpg,
    repomd.xml.asc, each pacman database's .sig), the release's own
    signatures by the new key alone (SHA256SUMS.asc, the packages); their
    key files both keys, armored and not; every RPM, the earlier release's
    too, signed by the new key, the earlier ones the release's otherwise
    (the same header and payload); the repositories before as they were."""
    newest = versions(directory, "repo")[-1]
    repo, release = os.path.join(directory, f"repo-{newest}"), os.path.join(directory, support.release_name(newest))
    both = sorted([FIXTURE.fingerprint("release"), FIXTURE.fingerprint("new")])
    new = [FIXTURE.fingerprint("new")]
    dists, repodata = os.path.join(repo, "deb", "dists", "stable"), os.path.join(repo, "rpm", "repodata")
    with support.Expectations() as expect:
        for what, signature, file, want in (
            ("InRelease", os.path.join(dists, "InRelease"), None, both),
            ("Release.gpg", os.path.join(dists, "Release.gpg"), os.path.join(dists, "Release"), both),
            ("repomd.xml.asc", os.path.join(repodata, "repomd.xml.asc"), os.path.join(repodata, "repomd.xml"), both),
            ("SHA256SUMS.asc", os.path.join(release, "SHA256SUMS.asc"), os.path.join(release, "SHA256SUMS"), new),
        ):
            got = signers(test, what, signature, file)
            expect(got == want, f"{what} is signed by {got}, not {want}")
        for arch in support.package_arches("arch", release, newest):
            for file in ("daytest.db", "daytest.files"):
                path = os.path.join(repo, "arch", arch, file)
                got = signers(test, f"{arch}/{file}.sig", path + ".sig", path)
                expect(got == both, f"arch/{arch}/{file}.sig is signed by {got}, not {both}")
            package = os.path.join(release, package_name("arch", arch, newest))
            got = signers(test, f"{os.path.basename(package)}.sig", package + ".sig", package)
            expect(got == new, f"{os.path.basename(package)}.sig is signed by {got}, not {new}")
        for file in ("daytest.gpg", "daytest.asc"):
            keys = [line.split(":")[9] for line in support.show_keys(os.path.join(repo, file)).splitlines()
                    if line.startswith("fpr:")]
            expect(sorted(key for key in keys if key in both) == both, f"{file} holds {keys}, not both keys")
        rpmdb = os.path.join(support.scratch(test), "rpmdb")
        os.mkdir(rpmdb)
        support.output(["rpmkeys", "--dbpath", rpmdb, "--import", FIXTURE.key("new", "daytest.asc")])
        for path in repo_rpms(repo):
            said = support.run(["rpmkeys", "--dbpath", rpmdb, "-K", path])
            expect((said.stdout + said.stderr).strip() == f"{path}: digests signatures OK",
                   f"{os.path.basename(path)} in repo-{newest}: rpmkeys -K with the new key: {said.stdout.strip()}")
            for other in versions(directory, "daytest"):
                published = os.path.join(directory, support.release_name(other), os.path.basename(path))
                if os.path.exists(published):
                    digests = [support.output(["rpm", "-qp", "--qf", "%{SHA256HEADER} %{PAYLOADDIGEST}", rpm])
                               for rpm in (path, published)]
                    expect(digests[0] == digests[1], f"{os.path.basename(path)} in repo-{newest} is not the release's")
        for other in versions(directory, "repo")[:-1]:
            result = support.run(["diff", "-r", os.path.join(FIXTURE.small, f"repo-{other}"),
                                  os.path.join(directory, f"repo-{other}")])
            expect(result.returncode == 0, f"repo-{other} changed: {support.tail(result.stdout)}")


# What a signed release checks, once it knows its version, before it builds
# anything: the README's key and base URL, and the packages of the
# repositories before, against what their key signed.


def pool_deb(repo):
    pool = os.path.join(repo, "deb", "pool", "main", "d", "daytest")
    return os.path.join(pool, support.files_in(pool)[0])


def repo_rpms(repo):
    rpm = os.path.join(repo, "rpm")
    return [os.path.join(rpm, name) for name in support.files_in(rpm) if name.endswith(".rpm")]


def host_packages(repo):
    arch = support.output(["dpkg", "--print-architecture"]).strip()
    return os.path.join(repo, "deb", "dists", "stable", "main", f"binary-{arch}", "Packages")


def changed_byte(path):
    """PATH's last byte changed."""
    with open(path, "r+b") as file:
        file.seek(-1, os.SEEK_END)
        last = file.read(1)
        file.seek(-1, os.SEEK_END)
        file.write(bytes([last[0] ^ 0x55]))


def checked_rows(fingerprint):
    """The rows of Checked: (name, clone, settings, change of the copy of the
    small release's directory, given it and its repositories, and what is
    said, or None for what passes the checks and reaches the build)."""
    release, other, new = fingerprint("release"), fingerprint("other"), fingerprint("new")
    inrelease = ("deb", "dists", "stable", "InRelease")

    def nothing(out, repo):
        pass

    def remove_repositories(out, repo):
        shutil.rmtree(repo)
        os.remove(os.path.join(out, "repo"))

    def appended(*names, text="\n"):
        return lambda out, repo: support.write(os.path.join(repo, *names), text, "a")

    def resummed(change):
        def changed(out, repo):
            change(out, repo)
            support.resum(repo)
        return changed

    def other_inrelease(out, repo):
        dists = os.path.join(repo, *inrelease[:-1])
        resign("other", os.path.join(dists, "Release"), os.path.join(dists, "InRelease"), "clear")

    def unsigned_inrelease(out, repo):
        dists = os.path.join(repo, *inrelease[:-1])
        shutil.copy(os.path.join(dists, "Release"), os.path.join(dists, "InRelease"))

    def changed_inrelease(out, repo):
        path = os.path.join(repo, *inrelease)
        support.write(path, re.sub(r"(?m)^Suite: stable$", "Suite: stable2", support.read(path)))

    def extra_deb(out, repo):
        deb = pool_deb(repo)
        shutil.copy(deb, os.path.join(os.path.dirname(deb), os.path.basename(deb).replace("_", "-extra_", 1)))

    def other_rpm(out, repo):
        with tempfile.TemporaryDirectory(prefix="daytest-other.") as work:
            support.sign_with("other", os.path.join(work, "gnupg"), "sign_rpm", *repo_rpms(repo))

    def version_order(out, repo):
        """repo-1.0.8 and repo-1.0.11 as the small release's repositories, and
        repo-1.0.9 with a changed .deb: what 1.0.10's must choose, by the
        versions' numbers, not their letters."""
        for version in ("1.0.8", "1.0.9", "1.0.11"):
            shutil.copytree(repo, os.path.join(out, f"repo-{version}"))
        support.write(pool_deb(os.path.join(out, "repo-1.0.9")), "\n", "a")
        support.resum(os.path.join(out, "repo-1.0.9"))
        remove_repositories(out, repo)

    said_deb = r"deb/pool/main/d/daytest/daytest_[^ ]*\.deb is not the package that .*/InRelease signs"
    return (
        ("taken", "release", {}, nothing, None),
        ("readme_other_key", "release", {"DAYTEST_SIGNING_KEY": FIXTURE.key("other")}, nothing,
         f"README.md names the key {release}, not {other}, DAYTEST_SIGNING_KEY's"),
        ("base_a_part", "release", {"DAYTEST_BASE_URL": "file:///srv/day"}, nothing,
         r"README.md gives the repositories at file:///srv/daytest/repo[^ ]*/, not at file:///srv/day/repo/"),
        ("base_longer", "release", {"DAYTEST_BASE_URL": BASE_URL + "/sub"}, nothing,
         r"README.md gives the repositories at file:///srv/daytest/repo[^ ]*/, not at file:///srv/daytest/sub/repo/"),
        ("an_address_elsewhere", "elsewhere", {}, nothing,
         "README.md gives the repositories at https://elsewhere.example/daytest/repo/, not at"),
        ("changed_deb", "release", {}, resummed(lambda out, repo: support.write(pool_deb(repo), "\n", "a")),
         said_deb),
        ("changed_packages", "release", {},
         resummed(lambda out, repo: support.write(host_packages(repo), "X-Changed: yes\n", "a")),
         r"main/binary-[a-z0-9]*/Packages is not the one that .*/InRelease signs"),
        ("removed_deb", "release", {}, resummed(lambda out, repo: os.remove(pool_deb(repo))),
         r"deb/pool/main/d/daytest/daytest_[^ ]*\.deb, which .*/InRelease signs, is not there"),
        ("extra_deb", "release", {}, resummed(extra_deb), r"daytest-extra_[^ ]*\.deb is in no Packages that"),
        ("changed_inrelease", "release", {}, resummed(changed_inrelease), r"/InRelease does not verify"),
        ("unsigned_inrelease", "release", {}, resummed(unsigned_inrelease),
         r"/InRelease is signed by no key, not by DAYTEST_SIGNING_KEY's key"),
        ("no_inrelease", "release", {}, resummed(lambda out, repo: os.remove(os.path.join(repo, *inrelease))),
         r"/InRelease is not there"),
        ("inrelease_by_another_key", "release", {}, resummed(other_inrelease),
         f"/InRelease is signed by key {other}, not by DAYTEST_SIGNING_KEY's key {release}: one key signs a line"),
        ("changed_rpm", "release", {}, resummed(lambda out, repo: changed_byte(repo_rpms(repo)[0])),
         r"rpm/daytest-[^ ]*\.rpm is not signed as it was published, by the key that signed the repositories "
         r"before \(rpmkeys -K: .*\)"),
        ("rpm_by_another_key", "release", {}, resummed(other_rpm), r"\.rpm is not signed as it was published"),
        ("unsigned_rpm", "release", {},
         resummed(lambda out, repo: support.output(["rpmsign", "--delsign", *repo_rpms(repo)])),
         r"\.rpm is not signed as it was published.*\(rpmkeys -K: digests OK\)"),
        ("another_key", "new", {"DAYTEST_SIGNING_KEY": FIXTURE.key("new")}, nothing,
         f"/InRelease is signed by key {release}, not by DAYTEST_SIGNING_KEY's key {new}: one key signs a line of "
         "repositories; a release that moves them to a new key says so, with DAYTEST_PREVIOUS_SIGNING_KEY"),
        ("moved_from_another_key", "new",
         {"DAYTEST_SIGNING_KEY": FIXTURE.key("new"), "DAYTEST_PREVIOUS_SIGNING_KEY": FIXTURE.key("other")}, nothing,
         f"/InRelease is signed by key {release}, not by DAYTEST_PREVIOUS_SIGNING_KEY's key {other}"),
        ("moved_already", "release", {"DAYTEST_PREVIOUS_SIGNING_KEY": FIXTURE.key("other")}, nothing,
         f"/InRelease is signed by DAYTEST_SIGNING_KEY's key {release} already"),
        ("moved_from_nothing", "new",
         {"DAYTEST_SIGNING_KEY": FIXTURE.key("new"), "DAYTEST_PREVIOUS_SIGNING_KEY": FIXTURE.key("release")},
         remove_repositories, "holds no repositories of an earlier release to move to a new key"),
        ("moved", "new",
         {"DAYTEST_SIGNING_KEY": FIXTURE.key("new"), "DAYTEST_PREVIOUS_SIGNING_KEY": FIXTURE.key("release")},
         nothing, None),
        ("version_order", "ten", {}, version_order, r"/repo-1\.0\.9/deb/pool/main/d/daytest/daytest_[^ ]*\.deb is not the"),
    )


def checked(test, work, clones, name, clone, settings, change, message, published):
    """One row of Checked: the clone CLONE's scripts/dist, signed with
    SETTINGS, given a copy of PUBLISHED changed by CHANGE: refused, saying
    MESSAGE, with the copy as it was; or, for a MESSAGE of None, at the
    build."""
    out, tmp = os.path.join(work, name), os.path.join(work, f"{name}-tmp")
    os.mkdir(tmp)
    shutil.copytree(published, out, symlinks=True)
    repos = versions(out, "repo")
    change(out, os.path.join(out, f"repo-{repos[-1]}"))
    log = os.path.join(work, f"{name}-built")
    env = support.signed(PATH=os.path.join(support.FIXTURES, "checked") + ":" + os.environ["PATH"],
                         TEST_CMAKE_LOG=log, **settings)
    if message is not None:
        support.dist_refuses(test, name, clones[clone], message, out, tmp, env)
        test.assertFalse(os.path.exists(log), f"{name}: built")
    else:
        result = support.run(["bash", os.path.join(clones[clone], "scripts", "dist"), "--no-setup", out],
                             env=dict(env, TMPDIR=tmp))
        test.assertTrue(os.path.exists(log), f"{name}: refused before the build: {support.tail(result.stderr)}")
        test.assertEqual(support.files_in(tmp), [], f"{name}: left in TMPDIR")
    shutil.rmtree(out)


class Checked(unittest.TestCase):
    def clones(self, work, *names):
        """The clones of the rows: the next version's, its README naming the
        releaser's key (release), the new one (new), or the releaser's and
        an address of the repositories elsewhere (elsewhere); 1.0.10's
        (ten); the one after the next (after), the new key's."""
        version = support.next_version(FIXTURE.version)
        made = {}
        for name in names:
            clone = os.path.join(work, f"clone-{name}")
            if name == "ten":
                support.next_clone(clone, "1.0.10")
            elif name == "after":
                support.next_clone(clone, support.next_version(version), "new")
            else:
                support.next_clone(clone, version, "new" if name == "new" else "release")
            if name == "elsewhere":
                readme = os.path.join(clone, "README.md")
                support.write(readme, support.read(readme) + "\nAlso at `https://elsewhere.example/daytest/repo/`.\n")
                support.commit(clone, "an address elsewhere")
            made[name] = clone
        return made

    def test_checked(self):
        """Each row (checked_rows) on a copy of the small release: refused
        before the build, saying what it found, with the copy as it was; or
        taken, at the build. The packages of the repositories before are
        checked against what their key signed, not against the SHA256SUMS
        beside them, which every row but one makes again."""
        work = support.scratch(self)
        clones = self.clones(work, "release", "new", "elsewhere", "ten")
        for name, clone, settings, change, message in checked_rows(FIXTURE.fingerprint):
            with self.subTest(name):
                checked(self, work, clones, name, clone, settings, change, message, FIXTURE.small)

    def test_after_the_move(self):
        """The release after the move, signed by the new key alone, takes the
        repositories that moved to it (signed by both keys, their RPMs signed
        again by the new one)."""
        work = support.scratch(self)
        clones = self.clones(work, "after")
        checked(self, work, clones, "after", "after", {"DAYTEST_SIGNING_KEY": FIXTURE.key("new")},
                lambda out, repo: None, None, FIXTURE.moved)


# The README's lines.


def readme():
    """The release's README, which names the test's base URL and key."""
    path = os.path.join(FIXTURE.clone, "README.md")
    text = support.read(path)
    if BASE_URL not in text or FIXTURE.fingerprint() not in text:
        raise AssertionError(f"{path} names not the test's base URL {BASE_URL} or its key")
    return path


def serve(version, published=None):
    """The repositories of VERSION (of the later fixture, or PUBLISHED)
    served at the test's base URL: a copy in which the refusals change what
    they change."""
    shutil.rmtree(SERVED, ignore_errors=True)
    os.makedirs(os.path.dirname(SERVED), exist_ok=True)
    shutil.copytree(os.path.join(published or FIXTURE.later, f"repo-{version}"), os.path.join(SERVED, "repo"),
                    symlinks=True)


class Sums(unittest.TestCase):
    @support.isolated(root=True)
    def test_sums(self):
        """The README's lines that check SHA256SUMS.asc, gpgv's and sqv's, in a
        directory that holds the newest release's SHA256SUMS and its
        signature, with the key from the test's base URL: they take it, and
        refuse a changed SHA256SUMS and a key that is not the releaser's."""
        work = support.scratch(self)
        lines = [support.readme_block(readme(), name) for name in ("signature-gpgv", "signature-sqv")]
        release = os.path.join(FIXTURE.later, support.release_name(versions(FIXTURE.later, "daytest")[-1]))
        home, sums = os.path.join(work, "home"), os.path.join(work, "sums")
        os.mkdir(home)
        for key in ("release", "other"):
            for changed in (False, True):
                shutil.rmtree(SERVED, ignore_errors=True)
                shutil.rmtree(sums, ignore_errors=True)
                os.makedirs(os.path.join(SERVED, "repo"))
                os.mkdir(sums)
                shutil.copy(FIXTURE.key(key, "daytest.gpg"), os.path.join(SERVED, "repo"))
                for file in ("SHA256SUMS", "SHA256SUMS.asc"):
                    shutil.copy(os.path.join(release, file), sums)
                if changed:
                    path = os.path.join(sums, "SHA256SUMS")
                    text = "0" + support.read(path)[1:]
                    support.write(path, "11" + text[2:] if text.startswith("00") else text)
                for number, block in enumerate(lines):
                    what = f"SHA256SUMS{', changed,' if changed else ''} with the {key} key, line {number}"
                    with self.subTest(what):
                        result = subprocess.run(["bash", "-e", "-c", block], cwd=sums, stdin=subprocess.DEVNULL,
                                                env={"PATH": os.environ["PATH"], "HOME": home}, text=True,
                                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
                        if key == "release" and not changed:
                            self.assertEqual(result.returncode, 0, f"{what}: {result.stdout}")
                            self.assertRegex(result.stdout, f"(?m)Good signature|^{FIXTURE.fingerprint()}$",
                                             f"{what}: says neither that the signature is good nor the fingerprint")
                        else:
                            self.assertNotEqual(result.returncode, 0, f"{what}: taken: {result.stdout}")
        self.assertEqual(os.listdir(home), [], "the lines wrote into their home")


def install_begins(test, readme, version):
    """README's Install section begins with where the releases are, VERSION's
    directory under the base URL and latest, then the check of a download:
    its marked blocks download, signature-gpgv and sums first, before any
    other."""
    text = support.read(readme)
    found = re.search(r"(?ms)^## Install\n(.*?)(?=^## )", text)
    test.assertTrue(found, f"{os.path.basename(readme)}: no Install section")
    section = found[1]
    first = section[: section.index("<!-- test: ")] if "<!-- test: " in section else section
    for address in (f"{BASE_URL}/{support.release_name(version)}/", f"{BASE_URL}/latest/"):
        test.assertIn(f"`{address}`", first, f"{os.path.basename(readme)}: Install does not begin with {address}")
    marked = re.findall(r"(?m)^<!-- test: ([a-z0-9-]+) -->$", section)
    test.assertEqual(marked[:3], ["download", "signature-gpgv", "sums"],
                     f"{os.path.basename(readme)}: Install's first blocks are not the download and its checks")


class Download(unittest.TestCase):
    @support.isolated(root=True)
    def test_download(self):
        """The README's Install begins with the address of the releases and
        the check of a download (install_begins); its lines, run as they
        stand where the releases are served (the small one and the next),
        download the tarball and the two files beside it from the release's
        directory, and take its signature and its sum; the line that reads
        latest lists the newest release's files."""
        path = readme()
        install_begins(self, path, FIXTURE.version)
        work = support.scratch(self)
        shutil.rmtree(SERVED, ignore_errors=True)
        shutil.copytree(FIXTURE.later, SERVED, symlinks=True)
        home, directory = os.path.join(work, "home"), os.path.join(work, "download")
        os.mkdir(home)
        os.mkdir(directory)
        said = ""
        for name in ("download", "signature-gpgv", "sums", "latest"):
            result = subprocess.run(["bash", "-e", "-c", support.readme_block(path, name)], cwd=directory,
                                    stdin=subprocess.DEVNULL, env={"PATH": os.environ["PATH"], "HOME": home},
                                    text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
            self.assertEqual(result.returncode, 0, f"the README's {name} lines: {support.tail(result.stdout)}")
            said = result.stdout
            if name == "signature-gpgv":
                self.assertIn("Good signature", said, "gpgv did not say the signature is good")
            elif name == "sums":
                self.assertRegex(said, r"(?m)^daytest-[^ ]*\.tar\.gz: OK$", "sha256sum did not say OK")
        newest = os.path.join(FIXTURE.later, os.readlink(os.path.join(FIXTURE.later, "latest")), "SHA256SUMS")
        self.assertEqual(said, support.read(newest), "the line that reads latest listed other files than the newest")
        self.assertNotEqual(os.path.basename(os.path.dirname(newest)), support.release_name(FIXTURE.version),
                            "latest leads to the first release, not the newest")

    def test_guards(self):
        """install_begins shown to fail on a README whose Install begins with
        the files, names no address, and checks the signature after the
        repositories; and on one with no Install at all."""
        for name, message in (("README-install-order.md", f"Install does not begin with {re.escape(BASE_URL)}"),
                              ("README-install.md", "no Install section")):
            with self.subTest(name), self.assertRaisesRegex(AssertionError, message):
                install_begins(self, os.path.join(support.FIXTURES, name), FIXTURE.version)
        text = support.read(os.path.join(support.FIXTURES, "README-install-order.md"))
        at = os.path.join(support.scratch(self), "README.md")
        support.write(at, text.replace("Each release is one directory",
                                       f"`{BASE_URL}/{support.release_name(FIXTURE.version)}/`, `{BASE_URL}/latest/`"))
        with self.subTest("the signature after the repositories"), \
                self.assertRaisesRegex(AssertionError, "Install's first blocks are not the download"):
            install_begins(self, at, FIXTURE.version)


class Client:
    """What the clients' tests share: in a throwaway root, the README's lines
    add the repositories of the first release and install from them; the
    client refuses each repository of the next one that is changed or wrongly
    signed (its rows), and the installed version stays; the README's lines
    then update to the next one, and remove the programs and the repository,
    leaving /usr and /etc as they were. A client's class gives its name,
    installed, reset, downgrade and rows."""

    name = ""

    def prepare(self):
        """In the throwaway root: the work directory, the README, the
        versions, and a sudo."""
        self.work = support.scratch(self)
        self.readme = readme()
        self.fingerprint = FIXTURE.fingerprint()
        self.other = FIXTURE.fingerprint("other")
        self.next = os.readlink(os.path.join(FIXTURE.later, "repo")).removeprefix("repo-")
        self.first = versions(FIXTURE.later, "repo")[0]
        self.assertNotEqual(self.first, self.next, f"no first version before {self.next}")
        self.log = os.path.join(self.work, "log")
        os.environ["HOME"] = "/root"
        support.sudo_stand_in()

    def blocks(self):
        return [support.readme_block(self.readme, f"{self.name}-{step}") for step in ("add", "update", "remove")]

    def lines(self, what, block, cwd=None, **env):
        """BLOCK as a user runs it, as root in the work directory (or CWD), at
        a terminal (as dnf asks for one before it imports a key), stopping at
        the first line that fails, answering yes to each question, in a
        minute at most, with ENV more in its environment; what it wrote in
        self.log."""
        support.write(os.path.join(self.work, "lines"), block)
        status, said = support.at_terminal(["bash", "-e", os.path.join(self.work, "lines")], cwd=cwd or self.work,
                                           env={"PATH": os.environ["PATH"], "HOME": "/root", "TERM": "dumb", **env})
        support.write(self.log, said)
        self.assertEqual(status, 0, f"{what}: status {status}: {support.tail(said)}")

    def release_copy(self, version):
        """A copy of VERSION's release directory as it is, its signatures
        beside its packages, where a user downloaded it: the work
        directory's daytest-VERSION."""
        name = support.release_name(version)
        copy = os.path.join(self.work, name)
        if not os.path.isdir(copy):
            shutil.copytree(os.path.join(FIXTURE.later, name), copy)
        return copy

    def local(self, install, remove):
        """The README's lines that install the first version's package from
        its release directory (INSTALL, the name of their block), as a user
        who has not added the repository runs them there; then those that
        remove it: the block REMOVE, or REMOVE itself, a line (sudo ...)
        that the README gives as it is."""
        release = self.release_copy(self.first)
        # The key, which the lines fetch from where the repositories are.
        serve(self.first)
        self.lines(f"{self.name}'s lines that install the package by hand", support.readme_block(self.readme, install),
                   cwd=release)
        self.assertEqual(self.installed(), f"{self.first}-1", f"{self.name} installed by hand another version")
        if remove.startswith("sudo "):
            self.assertIn(f"`{remove}`", support.read(self.readme), f"the README does not say '{remove}'")
            remove += "\n"
        else:
            remove = support.readme_block(self.readme, remove)
        self.lines(f"{self.name}'s lines that remove it", remove, cwd=release)
        self.assertEqual(self.installed(), "", f"{self.name}'s lines by hand left daytest installed")

    def later_day(self):
        """The environment of a run a day later, by libfaketime."""
        return {"LD_PRELOAD": support.variable("FAKETIME_LIBRARY"), "FAKETIME": "+1d",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1"}

    def command(self, argv):
        """The client's ARGV, its output in self.log."""
        with open(self.log, "w") as log:
            subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, check=False)

    def refused(self, what, message, version, argv):
        """ARGV, the client's update, does not update: the installed version
        is still VERSION, and it says MESSAGE (a regular expression)."""
        self.command(argv)
        said = support.read(self.log)
        installed = self.installed()
        self.assertEqual(installed, version, f"{what}: {installed} installed, not {version}")
        shown = " | ".join(re.findall(r"(?im)^.*(?:error|fail|invalid|sign|key).*$", said)[:5])
        self.assertRegex(said, message, f"{what}: not said: {shown}")

    def served(self, *names):
        """A path in the served repositories, of NAMES or of their parts
        parted by /."""
        return os.path.join(SERVED, "repo", *[part for name in names for part in name.split("/")])

    def refusals(self, version, argv):
        """Each row of the client's rows, in the served repositories of the
        next version, changed as the row says: ARGV refuses them, and leaves
        the version VERSION installed. First, the check shown to fail on those
        repositories as they are, which ARGV takes; then VERSION again, from
        them (downgrade), and the first version's repositories served and
        taken."""
        serve(self.next)
        self.reset()
        with self.assertRaisesRegex(AssertionError, f"{self.next}-1 installed, not {version}$"):
            self.refused(f"{self.name}, the next version as it is", "words that no client says", version, argv)
        with open(self.log, "w") as log:
            subprocess.run(self.downgrade(), stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                           check=False)
        self.assertEqual(self.installed(), version, f"{self.name}: not {version} again: {support.tail(support.read(self.log))}")
        # What the client knows of the repositories, the first version's
        # again: apt and zypper keep what they had when what they fetch is
        # refused.
        serve(self.first)
        self.reset()
        self.command(argv)
        self.assertEqual(self.installed(), version, f"{self.name}: the first version's repositories")
        for what, message, change in self.rows():
            with self.subTest(what):
                serve(self.next)
                self.reset()
                change()
                self.refused(f"{self.name}, {what}", message, version, argv)
        serve(self.next)
        self.reset()

    def reset(self):
        pass

    # The move to a new key.

    def moving(self, update, took, said, alone):
        """A user who trusts the releaser's key alone, as the README's lines
        of the first version added it, and the next version, which moves the
        repositories to the new key (the moved fixture): the client's UPDATE
        across the move takes it (TOOK) or not, saying SAID (measured: apt
        takes a file signed by both keys with the one it knows, dnf imports
        the new key from the .repo file's gpgkey itself, zypper refuses the
        new key's packages, and pacman a database signed by a key it does
        not know). A release signed by the new key alone (the repositories'
        metadata signed again by it, its key files the new key's) it then
        refuses, saying ALONE (dnf, for which ALONE is None, imports the key
        again). The README's lines of the moved release then take the new
        key, and the next version is installed; and the release signed by
        the new key alone is taken."""
        self.prepare()
        self.begin()
        self.first = versions(FIXTURE.moved, "repo")[0]
        self.next = versions(FIXTURE.moved, "repo")[-1]
        moved_readme = os.path.join(self.work, "README.md")
        support.write(moved_readme, support.read(self.readme).replace(self.fingerprint, FIXTURE.fingerprint("new")))
        serve(self.first, FIXTURE.moved)
        self.lines(f"{self.name}'s lines that add the repository and install", self.blocks()[0])
        self.assertEqual(self.installed(), f"{self.first}-1", f"{self.name} installed another version")
        serve(self.next, FIXTURE.moved)
        self.command(update)
        said_there = support.read(self.log)
        want = f"{self.next if took else self.first}-1"
        self.assertEqual(self.installed(), want, f"{self.name} across the move: {support.tail(said_there)}")
        self.assertRegex(said_there, said, f"{self.name} across the move: not said")
        self.new_key_alone()
        self.command(update)
        if alone:
            self.assertRegex(support.read(self.log), alone, f"{self.name}, the new key alone, before it is taken")
        self.lines(f"{self.name}'s lines that take the new key", support.readme_block(moved_readme,
                                                                                    f"{self.name}-new-key"))
        self.assertEqual(self.installed(), f"{self.next}-1", f"{self.name}'s lines that take the new key")
        self.command(update)
        said_after = support.read(self.log)
        self.assertNotRegex(said_after, r"(?im)^(W|E|error):|NO_PUBKEY|signature", f"{self.name}, the new key alone")

    def new_key_alone(self):
        """The served repositories of the move signed again by the new key
        alone, as the release after it is, their key files the new key's."""
        dists, repodata = "deb/dists/stable", "rpm/repodata"
        for file, signature, how in ((f"{dists}/Release", f"{dists}/InRelease", "clear"),
                                     (f"{dists}/Release", f"{dists}/Release.gpg", "armored"),
                                     (f"{repodata}/repomd.xml", f"{repodata}/repomd.xml.asc", "armored")):
            resign("new", self.served(file), self.served(signature), how)
        for database in glob.glob(self.served("arch", "*", "daytest.*[a-z]")):
            resign("new", database, database + ".sig")
        for file in ("daytest.asc", "daytest.gpg"):
            shutil.copy(FIXTURE.key("new", file), self.served(file))

    def begin(self):
        """The system as the client's test makes it before the README's lines."""

    # The changes of the rows.

    def appended(self, *names):
        return lambda: support.write(self.served(*names), "\n", "a")

    def removed(self, *names):
        return lambda: [os.remove(self.served(name)) for name in names]

    def resigned(self, file, signature, how="detached"):
        return lambda: resign("other", self.served(*file.split("/")), self.served(*signature.split("/")), how)

    def remade(self, kind, change):
        """The KIND (rpm or arch) repository of the served next version made
        again by packaging/repos.sh, signed with the releaser's key, of its
        packages changed by CHANGE (given the directory that holds them): a
        repository whose metadata is signed as it should be, and whose
        packages are not."""

        def remake():
            packages = os.path.join(self.work, "packages")
            shutil.rmtree(packages, ignore_errors=True)
            os.mkdir(packages)
            release = os.path.join(FIXTURE.later, support.release_name(self.next))
            for file in support.files_in(release):
                if file.endswith(".rpm" if kind == "rpm" else (".pkg.tar.zst", ".pkg.tar.zst.sig")):
                    shutil.copy(os.path.join(release, file), packages)
            change(packages)
            os.mkdir(self.served("tmp"))
            shutil.rmtree(self.served(kind))
            call = (["repo_rpm", packages, "", self.served("rpm")] if kind == "rpm"
                    else ["repo_arch", packages, self.served()])
            home = os.path.join(self.work, "gnupg-remade")
            support.sign_with("release", home, *call, DAYTEST_BASE_URL=BASE_URL)
            shutil.rmtree(self.served("tmp"))

        return remake

    def unsigned_packages(self, directory):
        for file in support.files_in(directory):
            if file.endswith(".sig"):
                os.remove(os.path.join(directory, file))
        rpms = [os.path.join(directory, file) for file in support.files_in(directory) if file.endswith(".rpm")]
        if rpms:
            support.output(["rpmsign", "--delsign", *rpms])

    def changed_packages(self, directory):
        for file in support.files_in(directory):
            path = os.path.join(directory, file)
            if file.endswith(".rpm"):
                # The last byte, in the compressed payload.
                with open(path, "r+b") as package:
                    package.seek(-1, os.SEEK_END)
                    package.write(b"\x55")
            elif file.endswith(".zst"):
                # An Arch Linux package is the compressed archive whole: one
                # of its files changed, packed again.
                tree = os.path.join(self.work, "tree")
                shutil.rmtree(tree, ignore_errors=True)
                os.mkdir(tree)
                support.output(["bsdtar", "-xf", path, "-C", tree])
                support.write(os.path.join(tree, "usr", "share", "doc", "daytest", "README.md"), "changed\n", "a")
                support.output(["sh", "-c", 'cd "$1" && bsdtar -cf - .BUILDINFO .MTREE .PKGINFO usr | zstd -q -c >"$2"',
                                "sh", tree, path])

    def other_packages(self, directory):
        self.unsigned_packages(directory)
        home = os.path.join(self.work, "gnupg-other")
        for file in support.files_in(directory):
            path = os.path.join(directory, file)
            if file.endswith(".zst"):
                support.sign_with("other", home, "sign_detached", path, path + ".sig")
        rpms = [os.path.join(directory, file) for file in support.files_in(directory) if file.endswith(".rpm")]
        if rpms:
            support.sign_with("other", home, "sign_rpm", *rpms)

    def upgrade(self, blocks, **env):
        """The README's lines that update, with ENV more in their
        environment."""
        self.lines(f"{self.name}'s lines that update", blocks[1], **env)
        self.assertEqual(self.installed(), f"{self.next}-1", f"{self.name} updated to another version")

    def removal(self, blocks):
        self.lines(f"{self.name}'s lines that remove the programs and the repository", blocks[2])
        self.assertEqual(self.installed(), "", f"{self.name} left daytest installed")


class Apt(Client, unittest.TestCase):
    """Debian's apt, from a system with no other source."""

    name = "apt"
    keyring = "/etc/apt/keyrings/daytest.gpg"

    def installed(self):
        said = support.run(["dpkg-query", "-W", "-f", "${Status} ${Version}", "daytest"]).stdout
        return said.removeprefix("install ok installed ") if said.startswith("install ok installed ") else ""

    def reset(self):
        shutil.copy(keyring(), self.keyring)

    def downgrade(self):
        """The next version's repositories hold the first version's packages
        too. apt then forgets their lists, which it keeps when what it fetches
        later is refused: the refusals start from the first version's, as for
        a user who has not updated yet."""
        return ["sh", "-c", 'apt-get -q -y --allow-downgrades install "daytest=$1-1" && rm -rf /var/lib/apt/lists/*',
                "sh", self.first]

    def changed_index(self):
        """A line more in the host's Packages, and in its Packages.gz."""
        arch = support.output(["dpkg", "--print-architecture"]).strip()
        index = self.served("deb", "dists", "stable", "main", f"binary-{arch}", "Packages")
        support.write(index, "X-Changed: yes\n", "a")
        support.output(["sh", "-c", 'gzip -9n <"$1" >"$1.gz"', "sh", index])

    def changed_inrelease(self):
        path = self.served("deb", "dists", "stable", "InRelease")
        support.write(path, re.sub(r"(?m)^Suite: stable$", "Suite: stable2", support.read(path)))

    def rows(self):
        arch = support.output(["dpkg", "--print-architecture"]).strip()
        deb = package_name("deb", arch, self.next)
        return (
            ("another key in signed-by", f"NO_PUBKEY {self.fingerprint[-16:]}",
             lambda: shutil.copy(keyring("other"), self.keyring)),
            ("a changed Packages", "Hash Sum mismatch|File has unexpected size", self.changed_index),
            ("a changed InRelease", "BADSIG|invalid", self.changed_inrelease),
            ("no InRelease and no Release.gpg", "is (not|no longer) signed",
             self.removed("deb/dists/stable/InRelease", "deb/dists/stable/Release.gpg")),
            ("InRelease signed by another key", f"NO_PUBKEY {self.other[24:]}",
             self.resigned("deb/dists/stable/Release", "deb/dists/stable/InRelease", "clear")),
            ("a changed .deb", "Hash Sum mismatch|File has unexpected size|Size mismatch",
             self.appended("deb", "pool", "main", "d", "daytest", deb)),
        )

    def verified(self):
        said = support.run(["dpkg", "--verify", "daytest"])
        self.assertEqual(said.stdout + said.stderr, "", "dpkg --verify daytest")

    def begin(self):
        for path in ["/etc/apt/sources.list"] + [os.path.join("/etc/apt/sources.list.d", name)
                                                 for name in support.files_in("/etc/apt/sources.list.d")]:
            if os.path.lexists(path):
                os.remove(path)

    @support.isolated(root=True)
    def test_apt_moved(self):
        self.moving(["sh", "-c", "apt-get -q update && apt-get -q -y upgrade"], True, r"Setting up daytest",
                    f"NO_PUBKEY {FIXTURE.fingerprint('new')[-16:]}")

    @support.isolated(root=True)
    def test_apt(self):
        """On a system without /etc/apt/keyrings, as apt before 2.4 leaves it
        (Debian 11, Raspberry Pi OS 11): the directory that the lines make is
        all they leave."""
        self.prepare()
        blocks = self.blocks()
        # The host's sources, which this system has none of.
        for path in ["/etc/apt/sources.list"] + [os.path.join("/etc/apt/sources.list.d", name)
                                                 for name in support.files_in("/etc/apt/sources.list.d")]:
            if os.path.lexists(path):
                os.remove(path)
        shutil.rmtree("/etc/apt/keyrings", ignore_errors=True)
        before = support.listing("/usr", "/etc")
        serve(self.first)
        self.lines("apt's lines that add the repository and install", blocks[0])
        self.assertIn(self.fingerprint, support.read(self.log), "apt's lines showed no fingerprint")
        self.assertEqual(self.installed(), f"{self.first}-1", "apt installed another version")
        self.verified()
        dates = support.run(["bash", os.path.join(support.E2E, "posix.sh"), "dates", "/usr/bin"])
        failures = " ".join(re.findall(r"(?m)^FAIL:.*$", dates.stdout)[:3])
        self.assertEqual(dates.returncode, 0, f"the programs on faked dates: {failures}")

        self.refusals(f"{self.first}-1", ["sh", "-c", "apt-get -q update && apt-get -q -y upgrade"])

        self.upgrade(blocks)
        self.verified()
        self.removal(blocks)
        changed = support.changes(before, support.listing("/usr", "/etc"))
        self.assertEqual(changed, ["> /etc/apt/keyrings d 755 0:0 "],
                         "apt's lines that remove the programs and the repository: changed")


class Rpm(Client):
    """The RPM distributions: an rpm database where rpm, dnf and zypper all
    look for it (Debian's rpm keeps its own in root's home, where zypper does
    not), new, with one package of the system's in it (zypper fails to cache
    a database that has none, as it is after daytest is removed); the
    directories that hold the repositories' settings and the licences. Each
    client gives the words it refuses the rows with (said), and its update."""

    def installed(self):
        said = support.run(["rpm", "-q", "--qf", "%{VERSION}-%{RELEASE}", "daytest"]).stdout
        return "" if "not installed" in said else said

    def system(self):
        for directory in ("/etc/rpm", "/etc/yum.repos.d", "/etc/zypp/repos.d", "/usr/share/licenses"):
            os.makedirs(directory, exist_ok=True)
        support.write("/etc/rpm/macros.dbpath", "%_dbpath /var/lib/rpm\n")
        for directory in ("/var/lib/rpm", "/root/.rpmdb"):
            shutil.rmtree(directory, ignore_errors=True)
        os.makedirs("/var/lib/rpm")
        base = os.path.join(self.work, "base")
        os.makedirs(base)
        support.write(os.path.join(base, "base.spec"), "\n".join(
            ["Name: base", "Version: 1", "Release: 1", "Summary: the system", "License: ISC", "BuildArch: noarch",
             "%description", "The system.", "%files", ""]))
        support.output(["rpmbuild", "-bb", "--define", f"_topdir {base}", "--define", "_build_name_fmt base.rpm",
                        os.path.join(base, "base.spec")])
        support.output(["rpm", "-i", "--nodeps", os.path.join(base, "RPMS", "base.rpm")])

    def rows(self):
        """The metadata changed, unsigned or signed by another key; a package
        unsigned, changed or signed by another key in metadata made again and
        signed by the releaser."""
        said = self.said()
        return (
            ("a changed repomd.xml", said[0], self.appended("rpm", "repodata", "repomd.xml")),
            ("no repomd.xml.asc", said[1], self.removed(os.path.join("rpm", "repodata", "repomd.xml.asc"))),
            ("repomd.xml signed by another key", said[2],
             self.resigned("rpm/repodata/repomd.xml", "rpm/repodata/repomd.xml.asc", "armored")),
            ("an unsigned package", said[3], self.remade("rpm", self.unsigned_packages)),
            ("a changed package", said[4], self.remade("rpm", self.changed_packages)),
            ("a package signed by another key", said[5], self.remade("rpm", self.other_packages)),
        )

    def verified(self):
        said = support.run(["rpm", "-V", "daytest"])
        self.assertEqual(said.stdout + said.stderr, "", "rpm -V daytest")

    def update_environment(self):
        return {}

    def before_update(self):
        pass

    def key_removal(self):
        """The README's line that takes the key from rpm's: no gpg-pubkey
        left."""
        self.lines(f"{self.name}: the line that removes the key", support.readme_block(self.readme, "rpm-key-remove"))
        keys = support.run(["rpm", "-q", "gpg-pubkey"])
        self.assertIn("not installed", keys.stdout + keys.stderr, "the key is still among rpm's")

    def begin(self):
        self.system()

    def client(self):
        """By hand first (by_hand), then by the repository; its key taken
        from rpm's at the end."""
        self.prepare()
        blocks = self.blocks()
        self.system()
        before = support.listing("/usr", "/etc")
        self.by_hand()
        serve(self.first)
        self.lines(f"{self.name}'s lines that add the repository and install", blocks[0])
        grouped = " ".join(re.findall("....", self.fingerprint))
        self.assertRegex(support.read(self.log), f"{grouped}|{self.fingerprint}",
                         f"{self.name}'s lines showed no fingerprint")
        self.assertEqual(self.installed(), f"{self.first}-1", f"{self.name} installed another version")
        self.verified()

        self.refusals(f"{self.first}-1", self.update())

        self.before_update()
        self.upgrade(blocks, **self.update_environment())
        self.verified()
        self.removal(blocks)
        self.key_removal()
        support.same_tree(self, f"{self.name}'s lines that remove the programs and the repository", before, "/usr",
                          "/etc")
        return blocks


class Dnf(Rpm, unittest.TestCase):
    name = "dnf"

    def by_hand(self):
        self.local("dnf-local", "sudo dnf remove daytest")

    def downgrade(self):
        return ["dnf", "-y", "downgrade", f"daytest-{self.first}-1"]

    def update(self):
        return ["dnf", "-y", "--refresh", "upgrade"]

    def said(self):
        return ("repomd.xml GPG signature verification error: Bad GPG signature",
                "GPG verification is enabled, but GPG signature is not available",
                "repomd.xml GPG signature verification error: Bad GPG signature",
                "Package daytest-[^ ]* is not signed", "GPG check FAILED",
                'GPG keys listed for the "daytest" repository are already installed but they are not correct')

    @support.isolated(root=True)
    def test_dnf(self):
        blocks = self.client()
        # The README's lines are the release's daytest.repo.
        serve(self.first)
        repo = re.search(r"<<'EOF'\n(.*?\n)EOF\n", blocks[0], re.S)
        self.assertTrue(repo and repo[1] == support.read(self.served("rpm", "daytest.repo")),
                        "the README's .repo lines are not the release's daytest.repo")
        for home in glob.glob("/var/cache/dnf/*/pubring"):
            support.stop_agent(home)

    @support.isolated(root=True)
    def test_dnf_moved(self):
        self.moving(self.update(), True, f"Importing GPG key 0x{FIXTURE.fingerprint('new')[-8:]}", None)
        for home in glob.glob("/var/cache/dnf/*/pubring"):
            support.stop_agent(home)


class Zypper(Rpm, unittest.TestCase):
    """Its update runs a day after the repository was last refreshed, as
    the system's updates do: zypper refreshes it first (autorefresh) only
    when its metadata are older than its refresh delay."""

    name = "zypper"

    def by_hand(self):
        """The package checked with the key that rpm holds, which stays after
        it; then taken from rpm's."""
        self.local("zypper-local", "sudo zypper remove daytest")
        self.key_removal()

    def before_update(self):
        """What zypper knows of the repository: the first version's, which it
        refreshed before the next one was published."""
        serve(self.first)
        self.command(["zypper", "-n", "refresh"])
        serve(self.next)

    def update_environment(self):
        return self.later_day()

    def downgrade(self):
        return ["zypper", "-n", "install", "--oldpackage", f"daytest={self.first}-1"]

    def update(self):
        return ["sh", "-c", "zypper -n refresh && zypper -n update"]

    def said(self):
        return ("Signature verification failed for file 'repomd.xml'",
                "File 'repomd.xml' from repository 'daytest' is unsigned",
                f"File 'repomd.xml' from repository 'daytest' is signed with an unknown key '{self.other[24:]}'",
                "Package is not signed", "Payload SHA256 digest: BAD|Payload SHA256 ALT digest: BAD",
                f"Signature, key ID {self.other[32:].lower()}: NOKEY")

    @support.isolated(root=True)
    def test_zypper(self):
        self.client()

    @support.isolated(root=True)
    def test_zypper_moved(self):
        # The metadata signed again is the same repomd.xml, which zypper
        # has already: it refuses the package again.
        nokey = f"key ID {FIXTURE.fingerprint('new')[-8:].lower()}: NOKEY"
        self.moving(self.update(), False, nokey, nokey)


class Pacman(Client, unittest.TestCase):
    """pacman, its keyring made as Arch Linux's installation makes it."""

    name = "pacman"
    gnupg = "/etc/pacman.d/gnupg"

    def installed(self):
        said = support.run(["pacman", "-Q", "daytest"]).stdout.split()
        return said[1] if len(said) > 1 else ""

    def reset(self):
        """What pacman keeps of the repository: its database, whose time it
        asks for before it takes it again, and the packages."""
        for pattern in ("/var/lib/pacman/sync/daytest.*", "/var/cache/pacman/pkg/daytest-*"):
            for path in glob.glob(pattern):
                os.remove(path)

    def arches(self, version):
        return support.package_arches("arch", os.path.join(FIXTURE.later, support.release_name(version)), version)

    def downgrade(self):
        """pacman's database holds the newest version alone: the first from
        its release, its signature beside it."""
        release = os.path.join(FIXTURE.later, support.release_name(self.first))
        return ["pacman", "--noconfirm", "-U"] + [os.path.join(release, package_name("arch", arch, self.first))
                                                  for arch in self.arches(self.first)]

    def rows(self):
        rows = []
        for arch in self.arches(self.next):
            rows += [
                (f"{arch}: a changed daytest.db", "signature from .* is invalid",
                 self.appended("arch", arch, "daytest.db")),
                (f"{arch}: no daytest.db.sig", "failed retrieving file 'daytest.db.sig'",
                 self.removed(os.path.join("arch", arch, "daytest.db.sig"))),
                (f"{arch}: daytest.db signed by another key", f'key "{self.other}" is unknown',
                 self.resigned(f"arch/{arch}/daytest.db", f"arch/{arch}/daytest.db.sig")),
                (f"{arch}: an unsigned package", r"failed retrieving file 'daytest-[^']*\.pkg\.tar\.zst\.sig'",
                 self.remade("arch", self.unsigned_packages)),
                (f"{arch}: a changed package", "signature from .* is invalid",
                 self.remade("arch", self.changed_packages)),
                (f"{arch}: a package signed by another key", "required key missing from keyring",
                 self.remade("arch", self.other_packages)),
            ]
        return rows

    def begin(self):
        support.output(["pacman-key", "--init"])

    @support.isolated(root=True)
    def test_pacman_moved(self):
        unknown = f'key "{FIXTURE.fingerprint("new")}" is unknown'
        self.moving(["pacman", "--noconfirm", "-Syu"], False, unknown, unknown)
        support.stop_agent(self.gnupg)

    def host_files(self):
        """/usr and /etc but pacman's keyring, its database of keys, which the
        lines change."""
        return [line for line in support.listing("/usr", "/etc") if not line.startswith(self.gnupg + "/")]

    @support.isolated(root=True)
    def test_pacman(self):
        """By hand from the release directory, the signature beside the
        package, then by the repository; /etc/pacman.conf as it was, byte for
        byte, after all."""
        self.prepare()
        blocks = self.blocks()
        support.output(["pacman-key", "--init"])
        before = self.host_files()
        conf = support.read("/etc/pacman.conf", "rb")
        self.local("pacman-local", "pacman-local-remove")
        serve(self.first)
        self.lines("pacman's lines that add the repository and install", blocks[0])
        self.assertEqual(self.installed(), f"{self.first}-1", "pacman installed another version")
        checked = support.run(["pacman", "-Qkk", "daytest"])
        self.assertIn(" 0 altered files", checked.stdout + checked.stderr, "pacman -Qkk daytest")

        self.refusals(f"{self.first}-1", ["pacman", "--noconfirm", "-Syu"])

        self.upgrade(blocks)
        self.removal(blocks)
        listed = support.run(["pacman-key", "--list-keys", self.fingerprint])
        self.assertNotEqual(listed.returncode, 0, "pacman's lines left the key in its keyring")
        self.assertEqual(support.read("/etc/pacman.conf", "rb"), conf,
                         "pacman's lines left /etc/pacman.conf changed")
        changed = support.changes(before, self.host_files())
        self.assertFalse(changed, f"pacman's lines that remove the programs, the repository and the key: changed "
                                  f"{' '.join(changed)}")
        support.stop_agent(self.gnupg)

