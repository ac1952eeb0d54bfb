"""A run with no terminal at all (keys and screen from and to files, no controlling terminal):
the line of an Untrapped Error end also goes to standard error, so a script can tell why it
ended; and --help and --version, answered with a terminal or without one."""

import os
import re
import signal
import subprocess
import unittest

import ranking_support as rs
from harness import BIN
from terminal_bytes import RawSession


def project_version():
    """The version in project() of CMakeLists.txt."""
    with open(os.path.join(rs.HERE, "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(duelsort VERSION ([0-9.]+)", f.read()).group(1)


VERSION = project_version()


def private_state(directory):
    """The environment with a state directory of the test's own, under `directory`."""
    return dict(os.environ, XDG_STATE_HOME=os.path.join(directory, "state"))


def run_without_terminal(directory, keys, env=None):
    """Runs the program in `directory` in a session of its own (setsid: no controlling terminal),
    keys from a file, standard output to a file; returns (status, stdout bytes, stderr bytes)."""
    keys_file = os.path.join(directory, "keys")
    out_file = os.path.join(directory, "out")
    with open(keys_file, "wb") as f:
        f.write(keys)
    with open(keys_file, "rb") as stdin, open(out_file, "wb") as stdout:
        done = subprocess.run([BIN], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                              cwd=directory, start_new_session=True, timeout=60,
                              env=dict(private_state(directory), **(env or {})))
    with open(out_file, "rb") as f:
        return done.returncode, f.read(), done.stderr


class NoTerminal(rs.WorkTest):
    def setUp(self):
        super().setUp()
        self.dir = self.work
        rs.write_list(self.dir, "two.txt", ["Apple", "Banana"])

    def test_an_untrapped_error_says_its_line_on_standard_error(self):
        cases = [
            (b"nodir\\x.txt\r", 76),
            (b"abcdefghij.txt\r", 64),
            (b"", 62),  # the keys run out at the prompt
            (b"two.txt\rap", 68),  # no printer
        ]
        for keys, number in cases:
            with self.subTest(keys=keys):
                status, out, err = run_without_terminal(
                    self.dir, keys, {"DUELSORT_LPT1": "/nonexistent-dir/printer"})
                self.assertEqual(status, 0)
                self.assertEqual(err, f"Untrapped Error:  {number}\n".encode())
                self.assertEqual(out, b"")

    def test_other_ends_write_nothing_to_standard_error(self):
        for keys in (b"END\r", b"two.txt\rbfn"):
            with self.subTest(keys=keys):
                status, out, err = run_without_terminal(self.dir, keys)
                self.assertEqual((status, err), (0, b""))
        with open(os.path.join(self.dir, "DUELSORT.DAT"), "rb") as f:
            self.assertEqual(f.read(), b"DUELSORT from TWO.TXT\r\n\r\n  1      Banana\r\n"
                             b"  0      Apple\r\n")

    def test_a_standard_error_that_takes_nothing_holds_the_end_only_until_a_signal(self):
        reader, writer = os.pipe()
        self.addCleanup(os.close, reader)
        os.set_blocking(writer, False)
        try:
            while os.write(writer, b"x" * 65536):
                pass
        except BlockingIOError:
            pass  # full: nobody reads it
        os.set_blocking(writer, True)
        keys = os.path.join(self.dir, "keys")
        with open(keys, "wb") as f:
            f.write(b"nodir\\x.txt\r")  # Untrapped Error 76, whose line goes to standard error
        with open(keys, "rb") as stdin:
            program = subprocess.Popen([BIN], stdin=stdin, stdout=subprocess.DEVNULL,
                                       stderr=writer, cwd=self.dir, start_new_session=True,
                                       env=private_state(self.dir))
        os.close(writer)
        with self.assertRaises(subprocess.TimeoutExpired):
            program.wait(timeout=1)  # the line waits for room
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(timeout=5), -signal.SIGTERM)


class LinuxQuestions(rs.WorkTest):
    """`--help` and `--version` alone after the name: a short answer on standard output and exit
    0, with a terminal or without one; any other tail is the program's own."""

    def test_answered_without_a_terminal(self):
        for word, first in (("--help", b"Usage: duelsort [WORD...]\n"),
                            ("--version", b"duelsort " + VERSION.encode() + b"\n")):
            with self.subTest(word):
                done = subprocess.run([BIN, word], stdin=subprocess.DEVNULL, capture_output=True,
                                      cwd=self.work, start_new_session=True, timeout=10,
                                      env=private_state(self.work))
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertTrue(done.stdout.startswith(first), done.stdout)
                if word == "--help":
                    self.assertIn(b"typed at the program's prompt", done.stdout)

    def test_answered_on_a_terminal_without_touching_it(self):
        with RawSession(args=["--version"], cwd=self.work) as s:
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.stty_after(), s.stty_before())
            self.assertEqual(s.raw(), f"duelsort {VERSION}\r\n".encode(),
                             "nothing but the answer reaches the terminal")
        with self.start(args=["--help", "x"]) as s:  # not alone: the second printer's word
            rs.end_at_prompt(s)


if __name__ == "__main__":
    unittest.main()
