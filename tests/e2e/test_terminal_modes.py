"""The terminal's modes for the run: the keypad's application mode on while the program runs and
off after it, keypad Enter and LF as Enter, pasted glyphs of control codes, and the cursor's two
shapes where the terminfo entry has no Ss."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
import ranking_support as rs
from terminal_bytes import Entry, RawSession


class TerminalModes(rs.WorkTest):
    def start_raw(self, **kwargs):
        s = RawSession(cwd=self.work, **kwargs)
        self.addCleanup(s.close)
        return s

    def test_keypad_application_mode_lasts_exactly_the_run(self):
        s = self.start_raw()
        rs.at_prompt(s)
        self.assertEqual(s.pane_value("keypad_flag"), "1")
        self.assertEqual(s.pane_value("keypad_cursor_flag"), "1")
        rs.end_at_prompt(s)
        harness.wait(lambda: s.pane_value("keypad_flag") == "0", "the keypad stayed in its mode")
        self.assertEqual(s.pane_value("keypad_cursor_flag"), "0")
        raw = s.raw()
        entry = Entry("xterm-256color")
        self.assertTrue(raw.startswith(b"\x1b[?1h\x1b="), raw[:40])
        self.assertTrue(raw.endswith(entry.reset()), raw[-60:])
        self.assertTrue(entry.reset().endswith(b"\x1b[?1l\x1b>"))

    def test_keypad_enter_and_line_feed_end_the_line(self):
        for key in ("KPEnter", "C-j"):
            with self.subTest(key=key):
                s = self.start()
                rs.at_prompt(s)
                s.type("fruit.txt")
                s.keys(key)
                s.wait_until(lambda r: rs.CHOICE in r[22])
                s.close()

    def test_pasted_glyphs_of_control_codes_are_not_keys(self):
        # On the screen ← stands for Esc, ♪ for Enter and ♥ for Ctrl-C; pasted, they are nothing.
        s = self.start()
        row, column = rs.at_prompt(s)
        s.type("fr\u2190uit\u266a.t\u2665xt")
        harness.wait(lambda: s.rows()[row - 1][column - 1:column + 9] == "fruit.txt ",
                     lambda: "the line reads " + repr(s.rows()[row - 1]))
        s.keys("Enter")
        s.wait_until(lambda r: rs.CHOICE in r[22])

    def test_insert_shows_the_other_cursor_shape_without_ss(self):
        outside = {"TMUX": None}
        in_screen = {"TMUX": None, "STY": "4242.pts-1.host"}
        cases = [  # TERM, the multiplexer's variables, overwrite shape, insert shape
            ("screen", outside, b"\x1b[34h\x1b[?25h", b"\x1b[34l"),
            ("screen-256color", outside, b"\x1b[34h\x1b[?25h", b"\x1b[34l"),
            ("screen", {}, b"\x1b[4 q", b"\x1b[2 q"),
            ("vt220", {}, b"\x1b[4 q", b"\x1b[2 q"),
            ("screen", in_screen, b"\x1b[4 q", b"\x1b[2 q"),
        ]
        for term, env, overwrite, insert in cases:
            inside_tmux = env is not outside  # the reset is DECSCUSR's inside either multiplexer
            with self.subTest(term=term, env=env):
                s = self.start_raw(term=term, env=env)
                s.wait_for(rs.PROMPT)
                s.wait_raw(lambda d: d.endswith(overwrite + b"\x1b[?25h") or d.endswith(overwrite),
                           "the overwrite cursor")
                s.keys("IC")
                s.wait_raw(lambda d: d.endswith(insert), "the insert cursor")
                s.keys("IC")
                s.wait_raw(lambda d: d.endswith(overwrite), "the overwrite cursor again")
                rs.end_at_prompt(s)
                entry = Entry(term, inside_tmux, screen=env is in_screen)
                self.assertTrue(s.raw().endswith(entry.reset()))
                s.close()

    def test_inside_screen_on_terminals_without_decscusr(self):
        """GNU screen on the Linux console (its entry screen.linux) turns the program's cnorm and
        cvvis into the console's underline and block; on a vt220 it drops DECSCUSR. Neither
        terminal gets a DECSCUSR it would not take, and nothing shows of the shapes on it."""
        if not shutil.which("screen"):
            self.skipTest("screen is not installed (tools/install-deps test)")
        cases = [  # the terminal screen runs in, the overwrite and insert shapes it is sent
            ("linux", b"\x1b[?25h\x1b[?0c", b"\x1b[?25h\x1b[?8c"),
            ("vt220", None, None),
        ]
        for outer, overwrite, insert in cases:
            with self.subTest(outer=outer):
                sockets = tempfile.mkdtemp(prefix="duelsort-screen-")
                self.addCleanup(shutil.rmtree, sockets, ignore_errors=True)
                with open(os.path.join(sockets, "screenrc"), "w") as f:
                    f.write("startup_message off\ndeflogin off\n")
                screen = ["env", "SCREENDIR=" + sockets, "screen", "-c",
                          os.path.join(sockets, "screenrc"), "-S", "duelsort"]
                # A screen left by a failed check is detached when its pane goes: it is told
                # to quit.
                self.addCleanup(subprocess.run, screen[:2] + ["screen", "-S", "duelsort", "-X",
                                                              "quit"], capture_output=True)
                s = self.start_raw(term=outer, inside=screen, env={"TMUX": None})
                s.wait_for(rs.PROMPT)
                s.keys("IC")
                s.type("a")  # inserted
                s.keys("IC")
                s.type("bc")
                rows = s.wait_for("Enter Data File Name:   abc")
                self.assertEqual(rows[row_number(rows)].strip(), "Enter Data File Name:   abc")
                raw = s.raw_so_far()
                self.assertIsNone(re.search(rb"\x1b\[[0-9]* q", raw), "a DECSCUSR reached it")
                if insert:  # the console's default shape is its underline
                    self.assertIn(overwrite, raw[raw.index(insert):], "the underline again")
                s.keys("Escape")  # clears the line
                s.wait_until(lambda r: r[row_number(r)].strip() == "Enter Data File Name:",
                             "the line cleared")
                rs.end_at_prompt(s)


def row_number(rows):
    return next(k for k, r in enumerate(rows) if "Enter Data File Name:" in r)


if __name__ == "__main__":
    unittest.main()
