"""A whole session under the smallest stack limit the README names: a list ranked, the report
printed through a command, filed and shown, and the end, on a terminal and without one. The
system starts the stack at a random depth of up to 8 KB into the limit, so each way is run
several times."""

import os
import subprocess
import unittest

import ranking_support as rs
from harness import BIN

SMALLEST_STACK_KB = int(os.environ.get("DUELSORT_SMALLEST_STACK_KB", "24"))
RUNS = 6
ITEMS = ["red", "green", "blue"]
LISTING = b"  2      red\r\n  1      green\r\n  0      blue\r\n"  # every pair answered A
LIMITED = f"""#!/bin/sh
ulimit -s {SMALLEST_STACK_KB} || exit 99
exec "$@"
"""


def sanitized(program):
    """Whether the program was built with a sanitizer, whose runtime wants a stack of its own
    size."""
    with open(program, "rb") as f:
        image = f.read()
    return b"__asan_init" in image or b"__ubsan_handle" in image


class SmallStack(rs.WorkTest):
    def setUp(self):
        if sanitized(BIN):
            self.skipTest("a sanitizer's runtime takes far more stack than the release build")
        super().setUp()
        self.printed = os.path.join(self.work, "printed")
        state = os.path.join(self.work, "state")
        self.env = {"DUELSORT_LPT1": f"|cat >> '{self.printed}'", "XDG_STATE_HOME": state}

    def test_a_session_on_a_terminal(self):
        for run in range(RUNS):
            with self.subTest(run=run), rs.wrapped_session(self.work, LIMITED, self.env) as s:
                rs.rank_list(s, "colours.txt", ITEMS, "a")
                rs.choose_output(s, "p")
                rs.another_output(s)
                rs.choose_output(s, "f")
                self.assertTrue(rs.report_lines(self.work).endswith(LISTING))
                rs.another_output(s)
                rs.choose_output(s, "s", then="Press Any Key to Continue")
                s.type("x")
                rs.end_session(s)
                self.remove_report()
        with open(self.printed, "rb") as f:
            self.assertEqual(f.read().count(b"\x0c"), RUNS, "every run printed its report")

    def test_a_session_without_a_terminal(self):
        rs.write_list(self.work, "colours.txt", ITEMS)
        keys = self.key_file(b"colours.txt\raaapyfysxn")
        wrapper = os.path.join(self.work, "limited")
        with open(wrapper, "w") as f:
            f.write(LIMITED)
        os.chmod(wrapper, 0o755)
        for run in range(RUNS):
            with self.subTest(run=run), open(keys, "rb") as stdin:
                done = subprocess.run([wrapper, BIN], stdin=stdin, capture_output=True,
                                      cwd=self.work, env=dict(os.environ, **self.env),
                                      start_new_session=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(rs.report_lines(self.work).endswith(LISTING))
                self.remove_report()
        with open(self.printed, "rb") as f:
            self.assertEqual(f.read().count(b"\x0c"), RUNS, "every run printed its report")


if __name__ == "__main__":
    unittest.main()
