"""A stop (SIGTSTP) and continue (SIGCONT) in the middle of a session: the terminal is given back
as it was found while stopped, and taken back with the screen and the cursor as they were."""

import os
import signal
import unittest

import subprocess

import ranking_support as rs
from harness import BIN, Session, stopped, wait
from terminal_bytes import Entry, RawSession, foreign


class StopAndContinue(rs.WorkTest):
    def test_stop_then_continue_gives_the_terminal_back_and_the_session_goes_on(self):
        entry = Entry("xterm-256color")
        # (where it stops, keys before the stop, text shown then, keys after it, what the
        # cursor must be once back: shown in the underline shape, or hidden)
        cases = [
            ("line input", "fru", "File Name:   fru", "it.txt\rbbbbbb", True),
            ("pairs", "fruit.txt\rbb", "B:  Date", "bbbb", False),
        ]
        for where, before, shown, after, visible in cases:
            with self.subTest(where), RawSession(cwd=self.work, job_shell=True) as s:
                rs.at_prompt(s)
                rs.type_keys(s, before)
                s.wait_for(shown)
                job_shell, pid = s.pid(), s.job_pid()
                os.kill(pid, signal.SIGTSTP)
                wait(lambda: stopped(pid), "the program did not stop")
                # While stopped the terminal is the shell's: settings, cursor, colours as found.
                s.wait_raw(lambda d: d.endswith(entry.reset()), "the restore at the stop")
                self.assertEqual(s.tty_settings(), s.stty_before())
                with open(s.pane_value("pane_tty"), "wb", buffering=0) as t:
                    t.write(b"\x1b[H\x1b[2J\x1b[31mscribbled over")
                s.wait_for("scribbled over")
                os.kill(job_shell, signal.SIGUSR1)
                # Back: the screen drawn again with what was typed, the cursor as it was.
                rows = s.wait_for("Freely Distributed")
                self.assertNotIn("scribbled", "\n".join(rows))
                self.assertTrue(any(shown in r for r in rows))
                if visible:
                    raw = s.wait_raw(lambda d: d.endswith(rs.UNDERLINE + b"\x1b[?25h"),
                                     "the underline cursor after continue")
                else:
                    raw = s.raw_so_far()
                    self.assertFalse(s.cursor_visible(), "the cursor is hidden again in the pairs")
                scribble_end = raw.index(b"scribbled over") + len(b"scribbled over")
                self.assertIn(b"\x1b[H\x1b[2J", raw[scribble_end:], "the redraw clears first")
                rs.type_keys(s, after)
                rs.wait_for_menu(s)
                s.type("fn")
                rs.wait_end(s)
                self.assertEqual(s.stty_after(), s.stty_before())
                with open(os.path.join(self.work, "DUELSORT.DAT"), "rb") as f:
                    self.assertEqual(f.read(), b"DUELSORT from FRUIT.TXT\r\n\r\n  3      Date\r\n"
                                     b"  2      Cherry\r\n  1      Banana\r\n  0      Apple\r\n")
                raw = s.raw()
                self.assertTrue(entry.ends_with_reset(raw))
                self.assertEqual(foreign(entry.program_output(raw)), [])

    def test_continued_from_an_interactive_shell_takes_the_terminal_back(self):
        """SIGSTOP from outside: the interactive bash puts its own settings back while the job is
        stopped, and `fg` only continues it; the program takes raw mode back by itself, so a key
        answers at once without echo or Enter, and Ctrl-C stays a byte."""
        shell = Session(program="/bin/bash", args=["--norc", "--noprofile", "-i"], cwd=self.work,
                        env={"PS1": "$ ", "HISTFILE": "/dev/null"})
        self.addCleanup(shell.close)
        shell.wait_for("$")
        shell.type(BIN)
        shell.keys("Enter")
        rs.start_list(shell, "fruit.txt")
        shell.wait_for(rs.CHOICE)
        bash = int(shell.pane_value("pane_pid"))
        bash = int(subprocess.run(["pgrep", "-P", str(bash)], capture_output=True,
                                  text=True).stdout.split()[0])
        program = int(subprocess.run(["pgrep", "-P", str(bash)], capture_output=True,
                                     text=True).stdout.split()[0])
        raw = shell.tty_settings()
        os.kill(program, signal.SIGSTOP)
        wait(lambda: stopped(program), "the program did not stop")
        shell.wait_for("Stopped")
        wait(lambda: shell.tty_settings() != raw, "bash did not take the terminal back")
        shell.type("fg")
        shell.keys("Enter")
        wait(lambda: not stopped(program), "fg did not continue the program")
        # Drawn again over what the shell wrote meanwhile.
        shell.wait_until(lambda rows: "Freely Distributed" in rows[7] and
                         not any("Stopped" in r or "fg" in r for r in rows), "the redrawn pair")
        wait(lambda: shell.tty_settings() == raw, "the program did not take raw mode back")
        shell.type("b")  # no Enter: the next pair comes at once
        shell.wait_until(lambda rows: "Cherry" in rows[19], "the second pair")
        shell.keys("C-c")  # a byte the pair rejects, not a SIGINT for the whole job
        shell.type("aBAAb")
        rs.wait_for_menu(shell)
        shell.type("fn")
        wait(lambda: shell.tty_settings() != raw, "the program did not end")
        with open(os.path.join(self.work, "DUELSORT.DAT"), "rb") as f:
            self.assertEqual(f.read(), b"DUELSORT from FRUIT.TXT\r\n\r\n  3      Banana\r\n"
                             b"  2      Date\r\n  1      Apple\r\n  0      Cherry\r\n")


if __name__ == "__main__":
    unittest.main()
