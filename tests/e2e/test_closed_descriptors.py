"""Standard input, output or error closed at start: each is taken as /dev/null before the program
opens anything, so that no file of its own stands in for them. A closed standard input is then an
empty redirected input."""

import os
import signal
import unittest

import ranking_support as rs
from harness import BIN, Session, scratch_directory

CLOSING = """#!/bin/sh
# Runs the program with the descriptors named in $CLOSE closed.
case "$CLOSE" in
  0) exec "$@" <&- ;;
  1) exec "$@" >&- ;;
  012) exec "$@" <&- >&- 2>&- ;;
esac
"""


class ClosedDescriptors(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-closed-")
        self.wrapper = os.path.join(self.work, "close.sh")
        with open(self.wrapper, "w") as f:
            f.write(CLOSING)
        os.chmod(self.wrapper, 0o755)

    def session(self, closed):
        return Session(program=self.wrapper, args=[BIN], cwd=self.work, env={"CLOSE": closed})

    def kill_on_failure(self, s):
        """A program that does not end is not left behind by a failing test."""
        pid = s.pid()

        def kill():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if pid:
            self.addCleanup(kill)

    def test_a_closed_standard_input_is_an_empty_input(self):
        for closed in ("0", "012"):
            with self.subTest(closed=closed), self.session(closed) as s:
                self.kill_on_failure(s)
                # The screen still reaches the terminal (standard output, else /dev/tty), and
                # the first key wait meets the end of the input.
                s.wait_for(rs.untrapped_row(62))
                rs.wait_end(s)
                self.assertEqual(s.stty_after(), s.stty_before())
                self.assertTrue(s.cursor_visible())

    def test_a_closed_standard_output_leaves_the_keyboard_working(self):
        with self.session("1") as s:
            self.kill_on_failure(s)
            rs.at_prompt(s)
            rs.end_at_prompt(s)
            self.assertEqual(s.stty_after(), s.stty_before())


if __name__ == "__main__":
    unittest.main()
