"""The Windows zip of one target, unpacked as a user unpacks it, its
programs in wine's cmd.exe on faked dates (tests.cmake registers these for
each: TEST_ARCH, the zip's architecture; WINE, WINESERVER, WINEPREFIX and
FAKETIME_MT_LIBRARY for tests/e2e/windows.sh)."""
import os
import struct
import unittest

import support


def no_time_stamp(test, program):
    """The COFF header, after the PE signature that the DOS header's e_lfanew
    points at, has a TimeDateStamp of 0, so that the same sources give the
    same bytes."""
    data = support.read(program, "rb")
    name = os.path.basename(program)
    (header,) = struct.unpack_from("<I", data, 60)
    test.assertEqual(data[header : header + 4], b"PE\0\0", f"{name}: no PE header")
    (stamp,) = struct.unpack_from("<I", data, header + 8)
    test.assertEqual(stamp, 0, f"{name}: the link time {stamp} in its COFF header")


def unzipped(package, work):
    """The zip's one folder, unzipped into WORK."""
    support.output(["unzip", "-q", package, "-d", work])
    return os.path.join(work, os.path.basename(package).removesuffix(".zip"))


class Zip(unittest.TestCase):
    def test_files(self):
        """It holds files.txt, and its programs carry no link time."""
        arch, package = support.package_under_test("windows")
        support.package_has(self, "windows", arch, package)
        folder = unzipped(package, support.scratch(self))
        for name in support.files_in(folder):
            if name.endswith(".exe"):
                with self.subTest(name):
                    no_time_stamp(self, os.path.join(folder, name))

    def test_fails_on_a_time_stamp(self):
        """The time stamp check, shown to fail on a copy of a program with a
        link time written into its COFF header."""
        _, package = support.package_under_test("windows")
        folder = unzipped(package, support.scratch(self))
        stamped = os.path.join(folder, "stamped.exe")
        data = bytearray(support.read(os.path.join(folder, "dayofmonth.exe"), "rb"))
        (header,) = struct.unpack_from("<I", data, 60)
        data[header + 8 : header + 12] = bytes([1, 2, 3, 4])
        support.write(stamped, bytes(data), "wb")
        with self.assertRaisesRegex(AssertionError, "stamped.exe: the link time 67305985 in its COFF header"):
            no_time_stamp(self, stamped)

    def test_run(self):
        """The case tables in cmd.exe."""
        _, package = support.package_under_test("windows")
        folder = unzipped(package, support.scratch(self))
        result = support.run(["bash", os.path.join(support.E2E, "windows.sh"), "cases", folder, support.TOP])
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0, f"windows.sh cases on {os.path.basename(folder)}")
