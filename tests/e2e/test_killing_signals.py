"""Signals whose default ends the process end it through the terminal restore first, then take
that default; a file size limit is a full disk (or a printer out of paper), not a killing
signal."""

import os
import signal
import unittest

import ranking_support as rs
from harness import PORTABLE, scratch_directory
from terminal_bytes import (COMMON_ENDING_SIGNALS, ENDING_SIGNALS, Entry, RawSession,
                            assert_restored, ending_signals)

FILE_LIMIT = """#!/bin/bash
# The program under a file size limit of 4096 bytes.
ulimit -f 4
exec "$@"
"""


class KillingSignals(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-kill-")
        self.entry = Entry("xterm-256color")

    def test_each_signal_that_ends_the_process_restores_the_terminal_first(self):
        # Those the exit tests drive already are left to them.
        signals = ending_signals(ENDING_SIGNALS[COMMON_ENDING_SIGNALS:])
        realtime = [signal.SIGRTMIN, signal.SIGRTMAX] if hasattr(signal, "SIGRTMIN") else []
        for sig in signals + realtime:
            with self.subTest(signal=sig.name):
                if PORTABLE and sig in realtime:
                    self.skipTest("the portable build leaves the real-time signals alone: "
                                  "they end it as they end any program, the terminal as it was")
                with RawSession(cwd=self.work) as s:
                    rs.at_prompt(s)
                    s.type("fru")
                    s.wait_for("fru")
                    os.kill(s.pid(), sig)
                    assert_restored(self, s, self.entry, 128 + sig, "fru")

    def test_a_file_size_limit_is_a_full_disk_or_a_printer_out_of_paper(self):
        items = [f"{k:03d} " + "q" * 76 for k in range(60)]  # a report of about 5 KB
        rs.write_list(self.work, "long.txt", items)
        with rs.wrapped_session(self.work, FILE_LIMIT, {"DUELSORT_LPT1": "printed.txt"}) as s:
            rs.start_list(s, "long.txt")
            s.wait_for(rs.CHOICE)
            rs.answer_all(s, "a", len(items))
            rs.wait_for_menu(s)
            # The printer is a file: the limit is paper running out, and the menu comes back.
            s.type("p")
            s.wait_for(" Printer Not Ready ")
            s.wait_until(lambda rows: "Printer Not Ready" not in rows[22], "row 23 blanked")
            rs.wait_for_menu(s)
            self.assertEqual(os.path.getsize(os.path.join(self.work, "printed.txt")), 4096)
            # The report file: a full disk, which the trap does not handle.
            s.type("f")
            s.wait_for(rs.untrapped_row(61))
            assert_restored(self, s, self.entry, 0, rs.untrapped_row(61), raw=False)
            self.assertEqual(os.path.getsize(os.path.join(self.work, "DUELSORT.DAT")), 4096)


if __name__ == "__main__":
    unittest.main()
