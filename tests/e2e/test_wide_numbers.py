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


def prepare(work):
    """The list and a directory of journals in `work`."""
    os.mkdir(os.path.join(work, "journals"), 0o700)
    rs.write_list(work, "colours.txt", ITEMS)


class Mounts:
    """File systems mounted by a test in a scratch directory, unmounted again in reverse order.
    Needs root; `reason` says why a mount could not be had."""

    def __init__(self, prefix):
        self.scratch = tempfile.mkdtemp(prefix=prefix)
        self.mounted = []
        self.reason = None if os.geteuid() == 0 else "mounting a file system needs root"

    def path(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path, exist_ok=True)
        return path

    def mount(self, kind, options, source, point):
        """Mounts; False, with the reason, if it fails."""
        if self.reason:
            return False
        done = subprocess.run(["mount", "-t", kind, "-o", options, source, point],
                              capture_output=True, text=True)
        if done.returncode != 0:
            self.reason = f"this machine allows no {kind} mount here: {done.stderr.strip()}"
            return False
        self.mounted.append(point)
        return True

    def close(self):
        for point in reversed(self.mounted):
            # A pane's shell that has just ended may still hold the directory for a moment: the
            # lazy form detaches it now and frees it when the last user goes.
            if subprocess.run(["umount", point], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", point], check=True)
        shutil.rmtree(self.scratch, True)


def xfs_work(mounts):
    """A sparse 4 TiB XFS image in eight allocation groups on a loop device: each new directory
    goes to the next group, and from the fifth on their inode numbers (and those of the files made
    in them) are above 2^32. The prepared directory, or None."""
    if not mounts.reason and not shutil.which("mkfs.xfs"):
        mounts.reason = "mkfs.xfs is needed (xfsprogs)"
    if mounts.reason:
        return None
    image = os.path.join(mounts.scratch, "image")
    with open(image, "wb") as f:
        f.truncate(4 * 2 ** 40)
    made = subprocess.run(["mkfs.xfs", "-q", "-d", "agcount=8", "-l", "size=64m", image],
                          capture_output=True, text=True)
    if made.returncode != 0:
        mounts.reason = "mkfs.xfs could not make the image: " + made.stderr.strip()
        return None
    disk = mounts.path("xfs")
    if not mounts.mount("xfs", "loop,inode64", image, disk):
        return None
    for n in range(16):
        work = os.path.join(disk, f"d{n}")
        os.mkdir(work)
        if os.stat(work).st_ino > ABOVE_32_BITS:
            prepare(work)
            return work
    return None


def overlay_work(mounts):
    """An overlay with xino over two tmpfs layers: what is in the lower layer shows with the
    layer's number in the inode number's top bits, far above 2^32 (new files, in the upper layer,
    do not). The prepared directory, made in the lower layer, or None."""
    lower, upper = mounts.path("lower"), mounts.path("upper")
    if not (mounts.mount("tmpfs", "mode=755", "tmpfs", lower) and
            mounts.mount("tmpfs", "mode=755", "tmpfs", upper)):
        return None
    prepare(mounts.path("lower/work"))
    merged = mounts.path("merged")
    options = (f"lowerdir={lower},upperdir={mounts.path('upper/u')},"
               f"workdir={mounts.path('upper/w')},xino=on")
    if not mounts.mount("overlay", options, "overlay", merged):
        return None
    return os.path.join(merged, "work")


class WideNumbers(unittest.TestCase):
    def test_a_list_and_its_journals_above_32_bit_inode_numbers(self):
        for name, make in (("XFS", xfs_work), ("overlay", overlay_work)):
            with self.subTest(name):
                mounts = Mounts(f"duelsort-{name.lower()}-")
                self.addCleanup(mounts.close)
                work = make(mounts)
                if mounts.reason:
                    self.skipTest(mounts.reason)
                self.assertIsNotNone(work, "no directory above 2^32")
                self.check_list_and_journal(work, new_files_high=name == "XFS")

    def check_list_and_journal(self, work, new_files_high):
        """The list loads, an answer is kept, the next run replays it and the end removes it."""
        journals = os.path.join(work, "journals")
        for path in (work, journals, os.path.join(work, "colours.txt")):
            self.assertGreater(os.stat(path).st_ino, ABOVE_32_BITS, path)
        env = {"DUELSORT_JOURNAL": journals}
        with Session(cwd=work, env=env) as s:
            rs.start_list(s, "colours.txt")
            s.wait_until(first_pair, "the list's first pair (not File Not Found)")
            s.type("a")  # one answer kept, then the run is cut short
            s.wait_until(second_pair, "the second pair")
            (kept,) = os.listdir(journals)
            if new_files_high:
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
               "FAKETIME_DONT_RESET": "1", "TZ": "UTC", "DUELSORT_LPT1": printed,
               # A sanitizer build's runtime then takes the preloaded library ahead of it.
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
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
