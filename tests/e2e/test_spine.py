"""The program's spine in a real terminal: the first screen, the ends, signals and resizes."""

import os
import signal
import tempfile
import unittest

import harness
import ranking_support as rs

BOX_TOP = "\u2554" + "\u2550" * 37 + "\u2557"
BOX_SIDE = "\u2551"
BOX_BOTTOM = "\u255a" + "\u2550" * 37 + "\u255d"

# The title box as drawn on rows 2 to 12 from column 21, with the texts laid over its blanks.
TITLE_LINES = [
    BOX_TOP,
    BOX_SIDE + " " * 37 + BOX_SIDE,
    BOX_SIDE + " " * 37 + BOX_SIDE,
    BOX_SIDE + " " * 37 + BOX_SIDE,
    BOX_SIDE + " " * 9 + "Pair Choice Ordering" + " " * 8 + BOX_SIDE,
    BOX_SIDE + " " * 37 + BOX_SIDE,
    BOX_SIDE + " " * 37 + BOX_SIDE,
    BOX_SIDE + " " * 37 + BOX_SIDE,
    BOX_SIDE + " " * 12 + "A. Pell Norvin" + " " * 11 + BOX_SIDE,
    BOX_SIDE + " " * 13 + "Quarry Falls" + " " * 12 + BOX_SIDE,
    BOX_BOTTOM,
]
# (row, column, text, PC foreground, PC background) laid over the box.
TITLE_TEXTS = [
    (3, 35, "DUELSORT.EXE", 15, 0),
    (4, 38, " 1.02 ", 15, 4),
    (8, 32, "Freely Distributed", 10, 0),
]

def cells(session, cleared=rs.CLEARED):
    """25 rows of 80 (character, (fg, bg, bold, blink, reverse)) in PC colours."""
    return [[(ch, (harness.swap_red_blue(look[0]), harness.swap_red_blue(look[1])) + look[2:])
             for ch, look in row] for row in session.cells(keep_blanks=True, cleared=cleared)]


def colours(fg, bg):
    return (fg, bg, False, False, False)


class TitleScreen(unittest.TestCase):
    def test_title_box_cell_by_cell(self):
        with harness.Session() as s:
            s.wait_for("Freely Distributed")
            grid = cells(s)
            expected = {}
            for i, line in enumerate(TITLE_LINES):
                # Each box line starts with a move to column 21: blanks in the box's colours.
                for column in range(1, 21):
                    expected[(i + 2, column)] = (" ", colours(9, 0))
                for j, ch in enumerate(line):
                    expected[(i + 2, j + 21)] = (ch, colours(9, 0))
            for row, column, text, fg, bg in TITLE_TEXTS:
                for j, ch in enumerate(text):
                    expected[(row, column + j)] = (ch, colours(fg, bg))
            for row in range(1, 14):
                for column in range(1, 81):
                    ch, look = expected.get((row, column), (" ", colours(7, 0)))
                    self.assertEqual(grid[row - 1][column - 1], (ch, harness.seen(ch, look)),
                                     f"cell {row},{column}")
            self.assertTrue(s.cursor_visible(), "the list prompt is reading a line")

    def test_without_utf8_or_colours(self):
        # (environment, top line, look of " 1.02 ", look of the box lines)
        plain = (None, None, False, False, False)
        rows = [
            ({"LANG": "C", "LC_ALL": "C"}, "+" + "-" * 37 + "+", colours(15, 4), colours(9, 0)),
            ({"TERM": "vt220"}, BOX_TOP, (None, None, True, False, True), (None, None, True,
                                                                            False, False)),
            ({"COLORTERM": "truecolor"}, BOX_TOP, None, None),
        ]
        for env, top, version_look, box_look in rows:
            with self.subTest(env=env), harness.Session(env=env) as s:
                s.wait_for("Freely Distributed")
                screen = s.rows()
                self.assertEqual(screen[1][20:59], top)
                grid = cells(s, rs.CLEARED_PLAIN if "TERM" in env else rs.CLEARED)
                if version_look:
                    self.assertEqual(grid[3][38][1], version_look)
                    self.assertEqual(grid[1][20][1], box_look)
                    blank = colours(7, 0) if "TERM" not in env else plain
                    self.assertEqual(grid[0][0][1], harness.seen(" ", blank))
                else:
                    raw = s.capture(escapes=True)
                    self.assertIn("38;2;255;255;255", raw)  # tmux keeps the exact colours
                    self.assertIn("48;2;170;0;0", raw)


class Ends(unittest.TestCase):
    def test_end_leaves_the_screen_cursor_and_settings(self):
        with harness.Session() as s:
            s.wait_for("Enter Data File Name:")
            rows = rs.end_at_prompt(s)
            self.assertEqual(rows[11][35:43], "DUELSORT")
            self.assertTrue(all(not r.strip() for i, r in enumerate(rows) if i != 11))
            self.assertEqual(s.cursor(), (13, 1))
            self.assertTrue(s.cursor_visible())
            self.assertEqual(s.stty_after(), s.stty_before())

    def test_redirected_output_keeps_the_screen_on_the_terminal(self):
        with harness.Session() as s0:
            out = os.path.join(s0.dir, "out.txt")
            with harness.Session(stdout=out) as s:
                s.wait_for("Freely Distributed")
                self.assertEqual(rs.end_at_prompt(s)[11][35:43], "DUELSORT")
                self.assertEqual(s.stty_after(), s.stty_before())
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"", "the normal end prints nothing")

    def test_break_prompts_on_the_console_and_prints_plain_when_redirected(self):
        with harness.Session() as s:
            s.wait_for("Enter Data File Name:")
            s.type("abc")
            s.keys("C-c")
            rows = s.wait_for(rs.KEY_TO_END)
            self.assertTrue(rows[14].rstrip().endswith("abc*Break*"))
            self.assertEqual(rows[15].rstrip(), "Hit any key to return to system")
            rs.press_until_end(s)
            rs.wait_end(s)
            self.assertEqual(s.cursor(), (17, 1))
            self.assertEqual(s.stty_after(), s.stty_before())
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "out.txt")
            with harness.Session(stdout=out) as s:
                s.wait_for("Enter Data File Name:")
                s.keys("C-c")
                rows = rs.wait_end(s)  # no prompt and no wait when redirected
                self.assertNotIn("Hit any key", "\n".join(rows))
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"*Break*")

    def test_signals_end_through_the_restore(self):
        # Terminating signals end after the restore with their own status; a crash signal takes
        # the emergency path.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGSEGV):
            with self.subTest(signal=sig.name), harness.Session() as s:
                s.wait_for("Freely Distributed")
                os.kill(s.pid(), sig)
                self.assertEqual(s.wait_exit(), 128 + sig)
                self.assertEqual(s.stty_after(), s.stty_before())
                self.assertTrue(s.cursor_visible())
                self.assertIn("Freely Distributed", "\n".join(s.rows()), "the last screen stays")


class Resizes(unittest.TestCase):
    def test_small_pane_shows_the_notice_until_it_grows(self):
        with harness.Session(width=60, height=20) as s:
            rows = s.wait_for("DUELSORT needs 80x25")
            self.assertEqual(rows[0].rstrip(), "Terminal is 60x20; DUELSORT needs 80x25")
            self.assertTrue(all(not r.strip() for r in rows[1:]))
            s.resize(70, 30)
            s.wait_for("Terminal is 70x30")
            s.resize(80, 25)
            rows = s.wait_for("Freely Distributed")
            self.assertEqual(rows[1][20:59], BOX_TOP)
            self.assertNotIn("needs", "\n".join(rows))

    def test_stop_gives_the_terminal_back_and_continue_redraws(self):
        # A stop needs a job-control shell: in the pane's plain sh the process group is orphaned
        # and the system drops SIGTSTP. The job shell brings the program back to the foreground
        # (as `fg` does) when it gets SIGUSR1.
        with harness.Session(job_shell=True) as s:
            s.wait_for("Freely Distributed")
            shell, pid = s.pid(), s.job_pid()
            os.kill(pid, signal.SIGTSTP)
            s.wait_until(lambda _: harness.stopped(pid), "the stop")
            self.assertEqual(s.tty_settings(), s.stty_before(), "the terminal is given back")
            self.assertTrue(s.cursor_visible())
            with open(s.pane_value("pane_tty"), "wb", buffering=0) as t:
                t.write(b"\x1b[H\x1b[2Jscribbled over")  # another program used the terminal
            s.wait_for("scribbled over")
            os.kill(shell, signal.SIGUSR1)
            rows = s.wait_for("Freely Distributed")
            self.assertEqual(rows[1][20:59], BOX_TOP)
            self.assertNotIn("scribbled", "\n".join(rows))
            rs.end_at_prompt(s)
            self.assertEqual(s.stty_after(), s.stty_before())


if __name__ == "__main__":
    unittest.main()
