"""Numbers that do not fit 32 bits, which a build for a 32-bit system meets as a 64-bit one does: a
list and its journal whose inode numbers lie above 2^32 (on an XFS file system made by the test),
and a clock after January 2038."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import ranking_support as rs
from harness import Session

ITEMS = ["red", "green", "blue"]
ABOVE_32_BITS = 2 ** 32
# The fake clock's library, as the loader finds it for the program's own architecture.
FAKETIME_LIBRARY = "/usr/$LIB/faketime/libfaketime.so.1"


def first_pair(rows):
    return rows[17][14:17] == "red" and rows[19][14:19] == "green" and rs.CHOICE in rows[22]


def second_pair(rows):
    return rows[17][14:17] == "red" and rows[19][14:18] == "blue" and rs.CHOICE in rows[22]


class XfsWithHighInodes:
    """A sparse 4 TiB XFS image in eight allocation groups, mounted on a loop device: each new
    directory goes to the next group, and those from the fifth on have inode numbers above 2^32.
    Needs root and loop devices; `reason` says why when it cannot be had."""

    def __init__(self):
        self.reason = None
        self.scratch = tempfile.mkdtemp(prefix="duelsort-xfs-")
        self.image = os.path.join(self.scratch, "image")
        self.mount = os.path.join(self.scratch, "mount")
        self.mounted = False
        if os.geteuid() != 0:
            self.reason = "mounting a file system needs root"
        elif not shutil.which("mkfs.xfs"):
            self.reason = "mkfs.xfs is needed (xfsprogs)"
        else:
            os.mkdir(self.mount)
            with open(self.image, "wb") as f:
                f.truncate(4 * 2 ** 40)
            made = subprocess.run(["mkfs.xfs", "-q", "-d", "agcount=8", "-l", "size=64m",
                                   self.image], capture_output=True, text=True)
            mounted = made.returncode == 0 and subprocess.run(
                ["mount", "-o", "loop,inode64", self.image, self.mount], capture_output=True,
                text=True)
            if made.returncode != 0:
                self.reason = "mkfs.xfs could not make the image: " + made.stderr.strip()
            elif mounted.returncode != 0:
                self.reason = "this machine allows no loop mount: " + mounted.stderr.strip()
            else:
                self.mounted = True

    def high_directory(self):
        """A new directory whose inode number is above 2^32, or None."""
        for n in range(16):
            path = os.path.join(self.mount, f"d{n}")
            os.mkdir(path)
            if os.stat(path).st_ino > ABOVE_32_BITS:
                return path
        return None

    def close(self):
        if self.mounted:
            # A pane's shell that has just ended may still hold the directory for a moment: the
            # lazy form detaches it now and frees it when the last user goes.
            if subprocess.run(["umount", self.mount], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", self.mount], check=True)
        shutil.rmtree(self.scratch, True)


class WideNumbers(unittest.TestCase):
    def test_a_list_and_its_journal_above_32_bit_inode_numbers(self):
        disk = XfsWithHighInodes()
        self.addCleanup(disk.close)
        if disk.reason:
            self.skipTest(disk.reason)
        work = disk.high_directory()
        self.assertIsNotNone(work, "no directory above 2^32 on the image")
        journals = os.path.join(work, "journals")
        os.mkdir(journals, 0o700)
        rs.write_list(work, "colours.txt", ITEMS)
        self.assertGreater(os.stat(os.path.join(work, "colours.txt")).st_ino, ABOVE_32_BITS)
        env = {"DUELSORT_JOURNAL": journals}

        with Session(cwd=work, env=env) as s:
            rs.start_list(s, "colours.txt")
            s.wait_until(first_pair, "the list's first pair (not File Not Found)")
            s.type("a")  # one answer kept, then the run is cut short
            s.wait_until(second_pair, "the second pair")
            (kept,) = os.listdir(journals)
            self.assertGreater(os.stat(os.path.join(journals, kept)).st_ino, ABOVE_32_BITS)
            os.kill(s.pid(), 15)
            s.wait_exit()
        with Session(cwd=work, env=env) as s:
            rs.start_list(s, "colours.txt")
            s.wait_until(second_pair, "the second pair: the journal's answer replayed")
            s.type("aa")
            rs.wait_for_menu(s)
            s.type("f")
            rs.end_session(s)
        self.assertEqual(os.listdir(journals), [], "the normal end removed the journal")
        self.assertIn(b"  2      red\r\n", rs.report_lines(work))

    @unittest.skipUnless(shutil.which("faketime"), "faketime is needed for a clock after 2038")
    def test_a_clock_after_2038(self):
        work = tempfile.mkdtemp(prefix="duelsort-2038-")
        self.addCleanup(shutil.rmtree, work, True)
        rs.write_list(work, "colours.txt", ITEMS)
        printed = os.path.join(work, "printed")  # the printer's page header has the date
        env = {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME": "@2040-02-29 12:00:00",
               "FAKETIME_DONT_RESET": "1", "TZ": "UTC", "DUELSORT_LPT1": printed}
        with Session(cwd=work, env=env) as s:
            rs.start_list(s, "colours.txt")
            s.wait_until(first_pair, "the first pair")
            s.type("aaa")
            rs.wait_for_menu(s)
            s.type("p")
            rs.end_session(s)
        with open(printed, "rb") as f:
            report = f.read()
        if time.strftime("%m-%d-%Y", time.gmtime()).encode() + b"\r\n" in report:
            # libfaketime 0.9.10 replaces the calls of 32-bit time only: a 32-bit program built
            # with 64-bit times reads the real clock through it.
            self.skipTest("the fake clock did not reach the program: this libfaketime does not "
                          "replace its time calls")
        self.assertRegex(report, rb"\r\nCOLOURS\.TXT +02-29-2040\r\n")
