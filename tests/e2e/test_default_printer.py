"""P with no printer set: the machine's printer devices, else the print spooler's lp command.

PATH holds only a directory of the test's own, so a real lp on this machine is never met; a real
/dev/lp0 or /dev/usb/lp0 would be chosen before lp, and then the test is skipped.
"""

import os
import shutil
import stat
import tempfile
import unittest

import ranking_support as rs
from harness import Session

REAL_DEVICES = [d for d in ("/dev/lp0", "/dev/usb/lp0") if os.path.exists(d)]
NEEDS_NO_DEVICE = unittest.skipIf(
    REAL_DEVICES, f"this machine has {' and '.join(REAL_DEVICES)}, which LPT1 would use first")


class FakeSpooler:
    """A directory for PATH holding an lp that keeps what it is given in `spooled`, says what a
    spooler says on its standard output and error, and exits with `exit_status`."""

    def __init__(self, exit_status=0):
        self.dir = tempfile.mkdtemp(prefix="duelsort-lp-")
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        self.spooled = os.path.join(self.dir, "spooled")
        lp = os.path.join(self.bin, "lp")
        with open(lp, "w") as f:
            f.write("#!/bin/sh\n"
                    f"/bin/cat > '{self.spooled}'\n"
                    "echo 'request id is desk-1 (1 file(s))'\n"
                    "echo 'lp: Error - no default destination available.' >&2\n"
                    f"exit {exit_status}\n")
        os.chmod(lp, stat.S_IRWXU)

    def printed(self):
        with open(self.spooled, "rb") as f:
            return f.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)


def at_menu(path):
    """A session with only `path` as PATH and no printer set, at the output menu of a two-item
    list answered B."""
    s = Session(env={"PATH": path, "DUELSORT_LPT1": "", "DUELSORT_LPT2": ""})
    try:
        rs.rank_list(s, "colours.txt", ["red", "green"], "b")
    except BaseException:
        s.close()
        raise
    return s


def menu_again(rows):
    return rows[22].strip() == "" and rs.MENU in rows[14]


@NEEDS_NO_DEVICE
class DefaultPrinter(unittest.TestCase):
    def test_lp_first_on_path_gets_the_pages_and_says_nothing_on_the_screen(self):
        with FakeSpooler() as lp, at_menu(lp.bin) as s:
            self.assertFalse(os.path.exists(lp.spooled), "lp starts only when P is chosen")
            rows = rs.choose_output(s, "p")
            # The desktop printer's queue gets no line end after the last form feed.
            self.assertEqual(lp.printed(), rs.printed_report(
                "COLOURS.TXT", rs.today(), [b"  1      green\r\n", b"  0      red\r\n"])[:-2])
            self.assertFalse(any("request id" in r or "lp:" in r for r in rows))
            rs.end_session(s)

    def test_the_desktop_printer_gets_utf8_with_and_without_the_linux_setting(self):
        cases = [  # (DUELSORT_FILES, the list's bytes, the listing as lp gets it)
            (None, b"Caf\x82\r\n20\xf8C\r\n", ["Café", "20°C"]),
            ("linux", "東京\n20°C\n".encode(), ["東京", "20°C"]),
        ]
        for files, data, items in cases:
            with self.subTest(files=files), FakeSpooler() as lp:
                with Session(env={"PATH": lp.bin, "DUELSORT_LPT1": "",
                                  "DUELSORT_FILES": files}) as s:
                    with open(os.path.join(s.dir, "list.txt"), "wb") as f:
                        f.write(data)
                    rs.start_list(s, "list.txt")
                    s.wait_for(rs.CHOICE)
                    s.type("a")
                    rs.wait_for_menu(s)
                    rs.choose_output(s, "p")
                    listing = [f"  {1 - k}      {item}\r\n".encode() for k, item in enumerate(items)]
                    self.assertEqual(lp.printed(),
                                     rs.printed_report("LIST.TXT", rs.today(), listing)[:-2])
                    rs.end_session(s)

    def test_a_spooler_that_fails_is_not_ready_and_the_menu_comes_again(self):
        with FakeSpooler(exit_status=1) as lp, at_menu(lp.bin) as s:
            s.type("p")
            rows = s.wait_for(" Printer Not Ready ")
            self.assertEqual(rows[22][30:49], " Printer Not Ready ")
            rows = s.wait_until(menu_again)
            self.assertFalse(any("request id" in r or "lp:" in r for r in rows))
            rs.choose_output(s, "f")
            self.assertEqual(rs.report_lines(s.dir),
                             b"DUELSORT from COLOURS.TXT\r\n\r\n  1      green\r\n  0      red\r\n")

    def test_no_device_and_no_lp_is_untrapped_68(self):
        with tempfile.TemporaryDirectory() as nothing, at_menu(nothing) as s:
            s.type("p")
            self.assertEqual(rs.wait_end(s)[0][:21], rs.untrapped_row(68))

    def test_the_second_printer_is_found_the_same_way(self):
        if os.path.exists("/dev/lp1") or os.path.exists("/dev/usb/lp1"):
            self.skipTest("this machine has a second printer device, which LPT2 would use first")
        with FakeSpooler() as lp:
            s = Session(args=["second"], env={"PATH": lp.bin, "DUELSORT_LPT2": ""})
            with s:
                rs.rank_list(s, "one.txt", ["only"])
                rs.choose_output(s, "p")
                self.assertTrue(lp.printed().endswith(b"  0      only\r\n\x0c"))


if __name__ == "__main__":
    unittest.main()
