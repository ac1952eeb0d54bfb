"""Keys in a real terminal: the line input's echo and editing, Break, the key poll, and
standard input from a file."""

import os
import signal
import unittest

import ranking_support as rs
from harness import wait


class KeyboardSession(rs.WorkTest):
    def echo(self, s, row, column, length):
        return s.rows()[row - 1][column - 1:column - 1 + length]

    def wait_echo(self, s, row, column, want):
        wait(lambda: self.echo(s, row, column, len(want)) == want,
             lambda: f"echo {self.echo(s, row, column, len(want))!r}, wanted {want!r}",
             timeout=5)

    def test_typing_and_editing_echo_at_the_prompt(self):
        s = self.start()
        row, column = rs.at_prompt(s)
        self.assertTrue(s.cursor_visible())
        s.type("abcd")
        s.keys("Left", "Left", "IC")
        s.type("XY")
        s.keys("Home", "Right", "DC", "End", "BSpace")
        self.wait_echo(s, row, column, "aXYc  ")
        self.assertEqual(s.cursor(), (row, column + 4))
        # Esc erases the line; Right at the end types a blank; Tab goes to the next stop.
        s.keys("Escape")
        # Erased: the lone Esc was taken, so the next key is not Alt with it.
        self.wait_echo(s, row, column, " " * 6)
        s.type("q")
        s.keys("Right", "Tab")
        s.type("|")
        self.wait_echo(s, row, column, "q" + " " * 7 + "|  ")
        # F1 does nothing; Ctrl-Left skips the blanks and the bar, then the word before them.
        s.keys("F1", "C-Left")
        s.type("Z")
        self.wait_echo(s, row, column, "Z" + " " * 7 + "| ")

    def test_a_flood_of_keys_fills_the_line_to_its_limit(self):
        s = self.start()
        row, column = rs.at_prompt(s)
        s.type("x" * 300)

        def full_line(rows):
            return sum(r.count("x") for r in rows[row - 1:row + 4]) >= 240

        s.wait_until(full_line, "the flood of keys", timeout=5)
        s.keys("Home")
        s.type("<")

        def typed_line():
            rows = s.rows()
            # The line starts after the prompt and wraps onto the rows below it.
            text = (rows[row - 1][column - 1:] + "".join(rows[row:row + 4])).rstrip()
            return text if text.startswith("<") else None

        text = wait(typed_line, lambda: "the line does not start with <; screen:\n" + s.screen(),
                    timeout=5, interval=0.05)
        # Groups of up to 16 keys are refused whole at the limit: at least 240 get in.
        self.assertLessEqual(len(text), 255)
        self.assertGreaterEqual(len(text), 240)
        self.assertEqual(set(text[1:]), {"x"})

    def test_ctrl_c_breaks_after_the_typed_text_and_waits_for_a_key(self):
        s = self.start()
        row, column = rs.at_prompt(s)
        s.type("fruit")
        s.keys("Home", "C-c")
        rows = s.wait_for(rs.KEY_TO_END)
        self.assertEqual(rows[row - 1][column - 1:column + 11], "fruit*Break*")
        self.assertEqual(rows[row].rstrip(), "Hit any key to return to system")
        rs.settle(s)
        self.assertFalse(s.ended(), "the end did not wait for a key")
        s.type("x")
        rs.wait_end(s)
        self.assertEqual(s.stty_after(), s.stty_before())

    def test_sigint_is_break_in_the_line_input(self):
        s = self.start()
        row, column = rs.at_prompt(s)
        s.type("ab")
        self.wait_echo(s, row, column, "ab")
        os.kill(s.pid(), signal.SIGINT)
        rows = s.wait_for(rs.KEY_TO_END)
        self.assertEqual(rows[row - 1][column - 1:column + 8], "ab*Break*")
        rs.settle(s, 0.5)  # keys typed during the short wait after the prompt are discarded
        s.keys("Enter")
        rs.wait_end(s)
        self.assertEqual(s.stty_after(), s.stty_before())

    def test_key_poll_takes_ctrl_c_as_a_key_and_drops_sigint(self):
        s = self.start()
        rs.at_prompt(s)
        s.type("fruit.txt")
        s.keys("Enter")
        first = s.wait_for("Apple")
        self.assertFalse(s.cursor_visible())
        s.keys("C-c")
        os.kill(s.pid(), signal.SIGINT)
        rs.settle(s)
        self.assertEqual(s.rows(), first)
        self.assertFalse(s.ended())
        # The six pairs are still answered one key each.
        rs.answer_all(s, "a", 4)
        rs.wait_for_menu(s)

    def test_standard_input_from_a_file(self):
        # An erased false start, the name, six choices, the report file, no more output. An LF
        # there is the byte 10 (Ctrl-Enter, which types nothing), not Enter as from a terminal.
        s = self.start(stdin=self.key_file(b"nonsense\x1bfru\nit.txt\rABABAB" + b"F" + b"N"))
        rs.wait_end(s, timeout=20)
        with open(os.path.join(s.cwd, "DUELSORT.DAT"), "rb") as f:
            self.assertIn(b"Apple", f.read())
        self.assertEqual(s.stty_after(), s.stty_before())

    def test_standard_input_that_ends_in_the_key_poll_ends_the_program(self):
        s = self.start(stdin=self.key_file(b"fruit.txt\rAB"))
        self.assertNotIn("Hit any key", "\n".join(rs.wait_end(s)))

    def test_standard_input_break_byte_ends_without_waiting(self):
        s = self.start(stdin=self.key_file(b"abc\x03more"))
        rows = rs.wait_end(s)
        self.assertTrue(any("abc*Break*" in r for r in rows), "\n".join(rows))
        self.assertNotIn("Hit any key", "\n".join(rows))


if __name__ == "__main__":
    unittest.main()
