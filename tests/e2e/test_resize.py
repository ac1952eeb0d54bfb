"""Resizing the terminal in the middle of a session: too small shows the size notice, large enough
again shows exactly the screen the program has, and keys typed meanwhile are all taken."""

import fcntl
import os
import struct
import termios
import unittest

import ranking_support as rs
from harness import Session, wait


def notice(columns, rows):
    return f"Terminal is {columns}x{rows}; DUELSORT needs 80x25"


def snapshot(s):
    """What the pane shows: the rows with their colours, and the cursor where it shows."""
    return rs.colour_cells(s), s.rows()[:25], s.cursor() if s.cursor_visible() else None


def wait_keys_read(s, timeout=10.0):
    """Waits until the program has read every key typed so far (the pane's input queue is empty)."""
    fd = os.open(s.pane_value("pane_tty"), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        wait(lambda: not struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0],
             "the program did not read the typed keys", timeout)
    finally:
        os.close(fd)


def wait_notice(s, columns, rows):
    screen = s.wait_for(notice(columns, rows))
    assert screen[0].rstrip() == notice(columns, rows)[:columns], screen[0]
    assert all(not r.strip() for r in screen[1:]), "\n".join(screen)
    return screen


class Resizes(rs.WorkTest):
    def reference(self, keys, ready):
        """The screen a session shows after `keys` with no resize at all."""
        with Session(cwd=self.work) as s:
            rs.start_list(s, "fruit.txt")
            s.wait_for("Enter Choice:")
            s.type(keys)
            s.wait_until(ready, what="the reference screen")
            return snapshot(s)

    def test_shrinking_in_the_pairs_then_growing_back(self):
        # Pairs in order: Apple-Banana, Apple-Cherry, Apple-Date, Banana-Cherry, Banana-Date,
        # Cherry-Date. After three answers the fourth pair shows.
        def fourth_pair(r):
            return r[17][14:20] == "Banana" and r[19][14:20] == "Cherry"
        want = self.reference("aba", fourth_pair)
        # (size while small, the size it grows back to)
        cases = [((60, 20), (80, 25)), ((79, 25), (80, 25)), ((80, 24), (100, 30))]
        for small, large in cases:
            with self.subTest(small=small, large=large):
                self.remove_report()
                s = self.start()
                rs.start_list(s, "fruit.txt")
                s.wait_for("Enter Choice:")
                s.type("a")
                s.wait_for("Cherry")
                s.resize(*small)
                wait_notice(s, *small)
                s.type("ba")  # answered while only the notice shows
                wait_keys_read(s)
                wait_notice(s, *small)
                s.resize(*large)
                s.wait_until(fourth_pair, what="the fourth pair after the resize")
                # The same cells in the same colours, the cursor where it was; a larger terminal
                # shows the screen at its top left and nothing else.
                grid, rows, cursor = snapshot(s)
                self.assertEqual([row[:80] for row in grid], [row[:80] for row in want[0]])
                self.assertEqual([r[:80] for r in rows], [r[:80] for r in want[1]])
                self.assertEqual(cursor, want[2])
                everything = s.rows()
                self.assertTrue(all(not r[80:].strip() for r in everything))
                self.assertTrue(all(not r.strip() for r in everything[25:]))
                s.type("bbb")
                rs.wait_for_menu(s)
                rs.choose_output(s, "f")
                # a, b, a, b, b, b: Apple 2, Banana 0, Cherry 2, Date 2; ties in file order.
                self.assertEqual(rs.report_lines(self.work),
                                 b"DUELSORT from FRUIT.TXT\r\n\r\n  2      Apple\r\n"
                                 b"  2      Cherry\r\n  2      Date\r\n  0      Banana\r\n")
                rs.end_session(s)

    def test_typing_the_name_while_too_small(self):
        s = self.start()
        s.wait_for(rs.PROMPT)
        s.type("fru")
        s.wait_for("fru")
        row, column = s.cursor()
        s.resize(70, 22)
        wait_notice(s, 70, 22)
        s.type("it.tx")
        s.keys("Left")
        s.type("!")  # overwrite mode: the t becomes !
        s.keys("End")
        s.type("t")
        wait_keys_read(s)
        s.resize(80, 25)
        rows = s.wait_for("Freely Distributed")
        rows = s.wait_until(lambda r: "fruit.t!t" in r[row - 1])
        self.assertEqual(rows[row - 1][column - 4:column + 6], "fruit.t!t ")
        self.assertEqual(s.cursor(), (row, column + 6))
        self.assertTrue(s.cursor_visible(),
                        "the notice hid the cursor; the line input shows it again")
        s.keys("BSpace", "BSpace", "BSpace")
        s.type("txt")
        s.keys("Enter")
        s.wait_for(rs.CHOICE)
        self.assertIn("Processing FRUIT.TXT", "\n".join(s.rows()))


if __name__ == "__main__":
    unittest.main()
