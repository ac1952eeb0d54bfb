"""Every way the program can end leaves the terminal as it was found: the same settings, the cursor
shown in its default shape, the colours reset. Checked on the bytes the program writes, so that
the cursor shape (which tmux does not report) is seen too."""

import os
import signal
import unittest

import ranking_support as rs
from terminal_bytes import (COMMON_ENDING_SIGNALS, ENDING_SIGNALS, Entry, RawSession,
                            assert_restored, ending_signals)


def typical_session(s):
    rs.at_prompt(s)
    s.type("fruit.txt")
    s.keys("Enter")
    s.wait_for(rs.CHOICE)
    s.type("abaabb")
    rs.wait_for_menu(s)
    rs.choose_output(s, "f")
    s.type("n")


def end_at_prompt(s):
    rs.at_prompt(s)
    s.type("END")
    s.keys("Enter")


def empty_name(s):  # Untrapped Error: 52
    rs.at_prompt(s)
    s.keys("Enter")
    s.wait_for("Untrapped Error")


def break_and_key(s):
    rs.at_prompt(s)
    s.type("ab")
    s.keys("C-c")
    s.wait_for(rs.KEY_TO_END)
    rs.press_until_end(s)


def nothing(s):
    pass


def signal_at_prompt(sig):
    def drive(s):
        rs.at_prompt(s)
        s.type("fru")
        s.wait_for("fru")
        os.kill(s.pid(), sig)
    return drive


def signal_in_pairs(sig):
    def drive(s):
        rs.at_prompt(s)
        s.type("fruit.txt")
        s.keys("Enter")
        s.wait_for("Enter Choice:")
        s.type("a")
        s.wait_for("Cherry")
        os.kill(s.pid(), sig)
    return drive


class EveryEnd(rs.WorkTest):
    def test_each_way_out_restores_the_terminal(self):
        entry = Entry("xterm-256color")
        # (what ends it, session options, driver, exit status, text left on the screen)
        cases = [
            ("normal end", {}, typical_session, 0, "DUELSORT"),
            ("END at the prompt", {}, end_at_prompt, 0, "DUELSORT"),
            ("Untrapped Error", {}, empty_name, 0, "Untrapped Error:  52"),
            ("break, then the key prompt", {}, break_and_key, 0, "ab*Break*"),
            # Keys that run out at a key poll end the run quietly, the pair left on the screen.
            ("keys from a file run out in the pairs",
             {"stdin": self.key_file(b"fruit.txt\rab")}, nothing, 0, "B:  Date"),
            ("keys from a file run out in the line input",
             {"stdin": self.key_file(b"fru")}, nothing, 0, "Untrapped Error:  62"),
            ("SIGTERM in the pairs", {}, signal_in_pairs(signal.SIGTERM), 128 + 15, "Cherry"),
            ("SIGABRT in the pairs", {}, signal_in_pairs(signal.SIGABRT), 128 + 6, "Cherry"),
        ]
        cases += [(f"{sig.name} at the prompt", {}, signal_at_prompt(sig), 128 + sig, "fru")
                  for sig in ending_signals(ENDING_SIGNALS[:COMMON_ENDING_SIGNALS])]
        for what, options, drive, status, left in cases:
            with self.subTest(what), RawSession(cwd=self.work, **options) as s:
                drive(s)
                assert_restored(self, s, entry, status, left)

    def test_a_crash_leaves_the_cursor_where_the_console_cursor_was(self):
        # At a pair the hidden cursor stands wherever the last change was written; an end by a
        # crash must bring it to the console cursor as an orderly end does, or the shell's text
        # lands in the middle of the last screen.
        places = {}
        for sig in (signal.SIGTERM, signal.SIGABRT, signal.SIGSEGV):
            with RawSession(cwd=self.work) as s:
                signal_in_pairs(sig)(s)
                s.wait_exit()
                places[sig.name] = s.cursor()
        self.assertEqual(places["SIGABRT"], places["SIGTERM"], places)
        self.assertEqual(places["SIGSEGV"], places["SIGTERM"], places)


if __name__ == "__main__":
    unittest.main()
