"""A list file cannot drive the terminal: items holding escape sequences, C1 controls, backspaces,
NULs and broken UTF-8 reach the screen as code page 437 glyphs, and every escape sequence in the
program's output is one the presenter makes itself. A bell byte in an item is the console's own
bell (it sounds, nothing is written), so the terminal gets a plain bell for it and nothing else."""

import os
import tempfile
import unittest

import ranking_support as rs
from terminal_bytes import Entry, RawSession, bells, cp437_glyphs, foreign

ITEMS = [
    b"\x1b[2J\x1b[H cleared?",                # erase the screen and home the cursor
    b"\x1b[31mred\x1b[0m \x1b[?1049h alt",    # SGR, the alternate screen
    b"\x1b]0;pwned\x07 title",                # OSC window title, ended by BEL
    b"\x1b]52;c;aGVsbG8=\x1b\\ clip",         # OSC 52 clipboard write, ended by ST
    b"\x9b31m c1 \x9d0;t\x9c \x85",           # 8-bit CSI, OSC, ST, NEL
    b"bell\x07\x07 back\x08\x08\x08xx del\x7f",
    b"nul\x00in\x00it \x1b[?1000h\x1b[?25h mouse",
    b"bad \xc3 \xff \xe2\x82 \xed\xa0\x80 \xc0\xaf",  # cut short, never valid, surrogate, overlong
    b"\x1b[6n\x1b[c\x1bP$q m\x1b\\ asks",     # cursor report and attribute queries, DCS
    b"caf\xc3\xa9 \x1b7\x1b[10;10H\x1b8 \x1bc",  # UTF-8 text, cursor save/move/restore, reset
]
NAME = "evil.txt"


def loaded(item):
    """The item as the list reader keeps it: NUL bytes are dropped when a line is read."""
    return item.replace(b"\x00", b"")


def shown(item):
    """What the screen shows for an item: its glyphs, less the bells, which write nothing."""
    return cp437_glyphs(loaded(item).replace(b"\x07", b"")).rstrip()


def listing_row(tally, item):
    return (f"{tally:3d}      " + shown(item)).rstrip()


class HostileItems(unittest.TestCase):
    def run_session(self, env):
        # The end's word about the UTF-8 item goes to standard error, kept apart from the screen.
        errors = tempfile.NamedTemporaryFile(prefix="duelsort-errors-")
        self.addCleanup(errors.close)
        with RawSession(env=env, stderr=errors.name) as s:
            rs.write_list(s.dir, NAME, ITEMS)
            with open(os.path.join(rs.GOLDEN_DIR, "ranking_first_pair.txt"),
                      encoding="utf-8") as f:
                golden = f.read().split("\n")
            rs.start_list(s, NAME)
            rows = s.wait_until(lambda r: rs.CHOICE in r[22])
            utf8 = env["LANG"] != "C"
            if utf8:
                # The title box and the dialogue stand where they always do.
                self.assertEqual([r.rstrip() for r in rows[:13]], golden[:13])
                self.assertEqual(rows[17][9:14] + rows[17][14:].rstrip(),
                                 " A:  " + shown(ITEMS[0]))
                self.assertEqual(rows[19][14:].rstrip(), shown(ITEMS[1]))
                self.assertEqual(rows[22].rstrip(), "         Enter Choice:")
            # Every item faces the first one in turn: each shown where it belongs.
            for k in range(1, len(ITEMS)):
                if k > 1:
                    s.type("a")
                if utf8:
                    want = shown(ITEMS[k])
                    rows = s.wait_until(lambda r: r[19][14:].rstrip() == want,
                                        what=f"item {k + 1} in the B row")
                    self.assertEqual([r.rstrip() for r in rows[:13]], golden[:13])
                    self.assertEqual(rows[17][14:].rstrip(), shown(ITEMS[0]))
            s.type("a" * (rs.pair_count(len(ITEMS)) - len(ITEMS) + 2))
            rs.wait_for_menu(s)
            rows = rs.choose_output(s, "s", then="Press Any Key")
            if utf8:
                for k, item in enumerate(ITEMS):
                    self.assertEqual(rows[k].rstrip(), listing_row(len(ITEMS) - 1 - k, item))
            s.type("x")
            rs.another_output(s)
            rs.choose_output(s, "f")
            rs.end_session(s)
            # The terminal took no orders from the items: no title, settings as found.
            self.assertNotIn("pwned", s.pane_value("pane_title"))
            self.assertTrue(rs.bell_rung(s))
            self.assertEqual(s.stty_after(), s.stty_before())
            # The report file keeps the items' bytes as they were.
            report = rs.report_lines(s.dir)
            for item in ITEMS:
                self.assertIn(b"      " + loaded(item) + b"\r\n", report)
            told = errors.read().decode(errors="replace").splitlines()
            self.assertEqual(len(told), 1, told)
            self.assertIn("UTF-8", told[0])
            return s.raw()

    def test_items_show_as_glyphs_and_never_reach_the_terminal(self):
        entry = Entry("xterm-256color")
        for lang in ("C.UTF-8", "C"):
            with self.subTest(lang=lang):
                raw = self.run_session({"LANG": lang, "LC_ALL": lang})
                self.assertEqual(foreign(raw), [])
                # One bell for each bell byte printed. Item k (from 0) is printed in the B row k
                # times, in the A row once (the last item never), and once in the listing.
                n = len(ITEMS)
                rung = sum(item.count(b"\x07") * (k + (k < n - 1) + 1)
                           for k, item in enumerate(ITEMS))
                self.assertEqual(bells(raw), rung)
                self.assertTrue(raw.endswith(entry.reset()))
                # An item's sequence that happened to be one the presenter also makes would pass
                # the check above; the screens say it was not written, and so does this: the only
                # clear is the first frame's.
                self.assertEqual(raw.count(b"\x1b[2J"), 1)
                if lang == "C":
                    self.assertEqual([b for b in raw if b > 127], [])
                else:
                    self.assertIn(cp437_glyphs(b"\x1b[2J").encode(), raw)


if __name__ == "__main__":
    unittest.main()
