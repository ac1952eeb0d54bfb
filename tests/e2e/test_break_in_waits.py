"""A Ctrl-Break (SIGINT) that comes while the program waits for something other than a key is kept
for the next key wait, and that wait acts on it at once, without a key or another signal to wake
it: here a FIFO list read, after which the list prompt shows *Break*."""

import os
import signal
import unittest

import ranking_support as rs
from harness import wait

OVER_THE_LIMIT = [f"Item {k}" for k in range(201)]  # the list prompt comes back after loading


def open_writer(fifo):
    """A writer on `fifo`, or None while nobody reads it."""
    try:
        return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        return None


class BreakInWaits(rs.WorkTest):
    def test_a_break_during_a_fifo_read_shows_at_the_next_prompt_without_a_key(self):
        fifo = os.path.join(self.work, "pipe.txt")
        os.mkfifo(fifo)
        s = self.start()
        rs.start_list(s, "pipe.txt")
        writer = wait(lambda: open_writer(fifo), "the program did not open the FIFO")
        s.wait_for("Processing PIPE.TXT")  # shown as the read begins to wait
        os.kill(s.pid(), signal.SIGINT)
        os.write(writer, b"".join(item.encode() + b"\r\n" for item in OVER_THE_LIMIT))
        os.close(writer)
        s.wait_for(" Over 200 Items ")
        # Nothing is typed from here: the prompt's line input must wake for the Break alone.
        rows = s.wait_for("*Break*")
        row = next(r for r in rows if rs.PROMPT in r)
        self.assertTrue(row.rstrip().endswith(rs.PROMPT + "   *Break*"), "\n".join(rows))
        s.wait_for(rs.KEY_TO_END)
        rs.press_until_end(s)


if __name__ == "__main__":
    unittest.main()
