"""mlterm draws its underline cursor in its default foreground, which has no reset: the program
asks for it (OSC 10 ; ?), gives the cursor its cell's colour only once the answer has come, and
writes the answer back at every end. Here tmux stands in for mlterm (TERM=mlterm, TMUX unset),
and the answer is put on the program's input as mlterm sends it."""

import os
import signal
import unittest

import ranking_support as rs
from harness import scratch_directory
from terminal_bytes import RawSession, foreign

QUERY = b"\x1b]10;?\x07"
ANSWER = b"\x1b]10;rgb:1234/5678/9abc\x1b\\"
GREY = b"\x1b]10;#aaaaaa\x07"
GIVEN_BACK = b"\x1b]10;rgb:1234/5678/9abc\x07"


def reset(colour=b""):
    """What the end leaves last in mlterm: SGR 0, the default shape, the colour, the cursor
    shown, the keypad's normal mode."""
    return b"\x1b[0m\x1b[0 q" + colour + b"\x1b[?25h\x1b[?1l\x1b>"


class OwnCursorColour(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-own-colour-")

    def session(self):
        return RawSession(cwd=self.work, term="mlterm", env={"TMUX": None})

    def answered_at_prompt(self, s):
        rs.at_prompt(s)
        self.assertEqual(s.raw_so_far().count(QUERY), 1, "asked once, at the start")
        s.paste(ANSWER)
        s.wait_raw(lambda data: GREY in data, "the shown cursor coloured once the answer came")

    def test_the_answer_colours_the_cursor_and_is_given_back_at_the_end(self):
        with self.session() as s:
            self.answered_at_prompt(s)
            s.type("end")
            s.wait_until(lambda rows: rows[14].split(rs.PROMPT)[-1].strip() == "end",
                         "the field holding what was typed and nothing of the answer")
            s.keys("Enter")
            rs.wait_end(s)
            data = s.raw()
            self.assertTrue(data.endswith(reset(GIVEN_BACK)), f"the output ends {data[-60:]!r}")
            self.assertEqual(foreign(data), [])

    def test_without_an_answer_the_colour_is_left_alone(self):
        with self.session() as s:
            rs.at_prompt(s)
            rs.end_at_prompt(s, "end")
            data = s.raw()
            self.assertEqual(data.count(QUERY), 1)
            self.assertNotIn(b"\x1b]10;#", data)
            self.assertNotIn(b"\x1b]10;rgb:", data)
            self.assertTrue(data.endswith(reset()), repr(data[-60:]))

    def test_a_crash_and_a_stop_give_the_colour_back_too(self):
        for sig in (signal.SIGSEGV, signal.SIGTSTP):
            with self.subTest(signal=sig.name), self.session() as s:
                self.answered_at_prompt(s)
                before = len(s.raw_so_far())
                os.kill(s.pid(), sig)
                s.wait_raw(lambda data: GIVEN_BACK in data[before:],
                           "the terminal's own colour written back")
                if sig == signal.SIGTSTP:
                    os.kill(s.pid(), signal.SIGCONT)
                    s.wait_raw(lambda data: GREY in data[before:], "coloured again after it")
                else:
                    self.assertEqual(s.wait_exit(), 128 + sig)


if __name__ == "__main__":
    unittest.main()
