"""The floppy image, mounted in DOSBox as a user mounts it: its files, size
and label, each text on one screen, its README's install and remove lines
(shown to fail on wrong ones), and its example batch file started from A:
and from C: (tests.cmake registers these; FAKETIME_MT_LIBRARY as for
tests/e2e/dos.sh)."""
import os
import shutil
import unittest

import support
from support import FIXTURE, FIXTURES


def floppy():
    return os.path.join(FIXTURE.release, support.package_name("floppy", "-"))


class Floppy(unittest.TestCase):
    def test_files(self):
        """It holds files.txt."""
        support.package_has(self, "floppy", "-", floppy())

    def test_run(self):
        """Its size and label, each of its texts on one screen, its README's
        install and remove lines, and its example batch file started from A:,
        and from C: by the path to it, with and without its extension (in a
        shell of its own, whose output can be sent to a file)."""
        image, work = floppy(), support.scratch(self)
        self.assertEqual(os.path.getsize(image), 1474560, "the image is not 1474560 bytes")
        listing = support.output(["mdir", "-i", image, "::"])
        self.assertIn("Volume in drive : is DAYTEST", listing, "the volume label")
        texts = os.path.join(work, "texts")
        os.mkdir(texts)
        support.output(["mcopy", "-i", image, "::*.TXT", "::EXAMPLE.BAT", texts + "/"])
        for name in support.files_in(texts):
            with self.subTest(name):
                support.screen(self, os.path.join(texts, name))
        readme = os.path.join(texts, "README.TXT")
        self.assertIn("not a boot disk", support.read(readme, "rb").decode(), "README.TXT: not a word that the disk is no "
                                                                              "boot disk")
        support.dos_install(self, readme, image, work)
        bat = os.path.join(work, "EXAMPLE.BAT")
        shutil.move(os.path.join(texts, "EXAMPLE.BAT"), bat)
        mounted = f'imgmount a "{image}" -t floppy'

        def nothing(drive):
            pass

        support.example_bat(self, bat, "from-a", work, nothing,
                            [mounted, 'mount c "@C@"', "a:", "command /c EXAMPLE.BAT >C:\\OUT.TXT"])
        for start in ("A:\\EXAMPLE.BAT", "A:\\EXAMPLE"):
            support.example_bat(self, bat, "from-c-as-" + start.removeprefix("A:\\"), work, nothing,
                                [mounted, 'mount c "@C@"', "c:", f"command /c {start} >C:\\OUT.TXT"])

    def test_fails_on_copy_into_a_file(self):
        """Its README's install lines, shown to fail on ones that copy both
        programs into one file named C:\\DOS, which DOSBox has no directory
        of."""
        with self.assertRaisesRegex(AssertionError, "answered 'DAYOFMON 1:0 "):
            support.dos_install(self, os.path.join(FIXTURES, "dos_install_file.txt"), floppy(), support.scratch(self))
