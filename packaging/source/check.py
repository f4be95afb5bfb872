"""The sources' tarball, unpacked with no git around it: every committed
file of the release's commit; the README's build and the PKGBUILD's build()
there, which show a warning that our code gives (-Wpadded) and go on, never
compiling with -Werror; and the build's check, shown to fail on sources
whose own tests fail (tests.cmake registers these)."""
import json
import os
import re
import shutil
import unittest

import support
from support import FIXTURE, FIXTURES

# A packager's newer compiler, which warns where ours does not, is played by a
# warning that ours gives on our code (-Wpadded, on the zone readers' records).
WARNING = "-Wall -Wextra -Wpadded"


def readme_build(readme):
    """The README's first command, but for its setup: the lines that build
    the programs, pass their tests and ask whether today is today; and the
    preset it builds."""
    lines = [line for line in support.readme_block(readme, "build").splitlines() if line and not line.startswith("#")]
    setup = "bash scripts/setup posix && "
    if not lines or not lines[0].startswith(setup):
        raise AssertionError(f"the README's first command does not begin with '{setup}'")
    command = lines[0].removeprefix(setup)
    preset = re.search(r"--preset (\S+)", command)
    if not preset:
        raise AssertionError(f"the README's first command builds no preset: {command}")
    return command, preset[1]


def shows_warning(test, what, log, build):
    """The build's output shows the warning, and its compile commands (one of
    them -Wpadded's) have no -Werror."""
    test.assertRegex(log, r"warning: .*\[-Wpadded\]", f"{what} showed no -Wpadded warning: {support.tail(log, 3)}")
    commands = support.read(os.path.join(build, "compile_commands.json"))
    test.assertIn("-Wpadded", commands, f"{what}: no compile command with -Wpadded in {build}")
    test.assertNotIn("-Werror", commands, f"{what} compiled with -Werror")


def source_build(test, tarball, work):
    """The README's first command (but for its setup), in the unpacked
    sources, with no git around them, builds the programs and passes their
    tests, and today is today, showing a warning and going on. Returns the
    tree and the build's log."""
    command, _ = readme_build(os.path.join(FIXTURE.clone, "README.md"))
    support.output(["tar", "-xzf", tarball, "-C", work])
    tree = os.path.join(work, os.path.basename(tarball).removesuffix(".tar.gz"))
    test.assertFalse(os.path.exists(os.path.join(tree, ".git")), "a .git in the source tarball")
    result = support.run(["bash", "-c", command], cwd=tree,
                         env=support.environment(GIT_DIR="/nonexistent", CXXFLAGS=WARNING))
    log = result.stdout + result.stderr
    errors = " | ".join(re.findall(r"(?m)^.*(?:FAIL|rror).*$", log)[:5])
    test.assertIn("100% tests passed", log, f"the README's build in the unpacked sources, {command}: not every test "
                                            f"passed: {errors}")
    last = result.stdout.strip().splitlines()[-1:]
    test.assertEqual(last, ["status 1"], "the README's build in the unpacked sources: dayofmonth on today")
    return tree, log


class Source(unittest.TestCase):
    def test_files(self):
        """Every committed file of the release's commit, under one top
        directory."""
        tarball = os.path.join(FIXTURE.release, support.package_name("source", "-"))
        top = os.path.basename(tarball).removesuffix(".tar.gz")
        got = sorted(name for name in support.output(["tar", "-tzf", tarball]).splitlines() if not name.endswith("/"))
        want = sorted(f"{top}/{name}" for name in
                      support.git("-C", FIXTURE.clone, "ls-tree", "-r", "--name-only", "HEAD").splitlines())
        self.assertEqual(got, want, f"{os.path.basename(tarball)}: not the files of HEAD under one top directory")

    def test_build(self):
        """The README's build, and the PKGBUILD's build() in the same
        sources: both show the warning and go on, neither compiling with
        -Werror, each in the build tree of the preset of its row."""
        tarball = os.path.join(FIXTURE.release, support.package_name("source", "-"))
        work = support.scratch(self)
        tree, log = source_build(self, tarball, work)
        _, preset = readme_build(os.path.join(FIXTURE.clone, "README.md"))
        host = support.row_of(FIXTURE.clone, platform="posix", libc="glibc", processor=support.host_processor())
        self.assertEqual(preset, host["preset"], "the README's first command builds another preset than the host's")
        shows_warning(self, "the README's build", log, os.path.join(tree, "build", preset))

        pkgbuild = os.path.join(work, "PKGBUILD")
        support.write(pkgbuild, support.read(os.path.join(tree, "packaging", "arch", "PKGBUILD.in")).replace(
            "@VERSION@", FIXTURE.version))
        result = support.run(["bash", "-e", "-c", ". ./PKGBUILD && build"], cwd=work,
                             env=support.environment(GIT_DIR="/nonexistent", CXXFLAGS=WARNING))
        log = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, f"the PKGBUILD's build() in the unpacked sources: {support.tail(log)}")
        arch = [preset for preset, packages in support.target_rows("preset", "packages", source=FIXTURE.clone)
                if any(name.startswith("arch:") for name in packages.split(","))]
        self.assertEqual(len(arch), 1, "not one row ships the Arch Linux package")
        shows_warning(self, "the PKGBUILD's build()", log, os.path.join(tree, "build", arch[0]))

    def test_fails_on_failing_tests(self):
        """The build's check, shown to fail on sources whose own tests fail,
        with presets of the name that the README builds."""
        work = support.scratch(self)
        _, preset = readme_build(os.path.join(FIXTURE.clone, "README.md"))
        name = support.package_name("source", "-")
        tree = os.path.join(work, "faulty", name.removesuffix(".tar.gz"))
        shutil.copytree(os.path.join(FIXTURES, "failing-tests"), tree)
        presets = {
            "version": 6,
            "configurePresets": [{"name": preset, "binaryDir": "${sourceDir}/build/" + preset}],
            "buildPresets": [{"name": preset, "configurePreset": preset}],
            "testPresets": [{"name": preset, "configurePreset": preset}],
            "workflowPresets": [{"name": preset, "steps": [{"type": kind, "name": preset}
                                                           for kind in ("configure", "build", "test")]}],
        }
        support.write(os.path.join(tree, "CMakePresets.json"), json.dumps(presets, indent=2) + "\n")
        tarball = os.path.join(work, name)
        support.output(["tar", "-C", os.path.dirname(tree), "-czf", tarball, os.path.basename(tree)])
        unpacked = os.path.join(work, "unpacked")
        os.mkdir(unpacked)
        with self.assertRaisesRegex(AssertionError, "the README's build in the unpacked sources, .*: not every test "
                                                    "passed"):
            source_build(self, tarball, unpacked)
