"""Waits that are not key waits end on SIGTERM, SIGHUP and SIGQUIT as a key wait does: an opening
that blocks (a FIFO with nobody at the other end), a list read that never ends (/dev/zero, the
terminal itself), a printer that takes no bytes, a printer command that never ends, a frame for a
terminal nobody reads and a line for a standard error nobody reads. Each ends through the end and
the terminal restore, then by its own signal; a printer command still running is ended with it."""

import fcntl
import os
import signal
import struct
import subprocess
import termios
import tty
import unittest

import time

import ranking_support as rs
from harness import BIN, PORTABLE, PROCESS_FILES, group_gone, scratch_directory, wait
from terminal_bytes import Entry, RawSession, assert_restored

F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031 if os.uname().sysname == "Linux" else None)


def sanitized(program):
    """Whether the program was built with AddressSanitizer or UndefinedBehaviorSanitizer."""
    with open(program, "rb") as f:
        image = f.read()
    return b"__asan_init" in image or b"__ubsan_handle" in image


# The signals' wake-up: an eventfd, or in the portable build a self-pipe's two ends.
WAKEUP_DESCRIPTORS = 2 if PORTABLE else 1

# Runs the program with the wake-up's descriptors to spare beside standard input, output and
# error, and no more.
SPARE_FOR_THE_WAKEUP = f"""#!/bin/sh
exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-
ulimit -n {3 + WAKEUP_DESCRIPTORS}
exec "$@"
"""

# Runs the program as a parent that ignores SIGCHLD would start it: ignored, which it inherits.
CHILD_SIGNAL_IGNORED = """#!/usr/bin/env python3
import os, signal, sys
signal.signal(signal.SIGCHLD, signal.SIG_IGN)
os.execv(sys.argv[1], sys.argv[1:])
"""


def io_count(pid, name):
    """One of the counts of /proc/<pid>/io: rchar (read so far, every read call counts), wchar."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {name} in /proc/<pid>/io")


def bytes_read(pid):
    return io_count(pid, "rchar")


def process_state(pid):
    """The state letter of /proc/<pid>/stat: R running, S sleeping, ..."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def read_offset(pid, fd):
    """How far the process has read the file on its descriptor `fd`."""
    with open(f"/proc/{pid}/fdinfo/{fd}") as f:
        return int(f.readline().split()[1])


def terminal_environment():
    """A plain xterm's, whatever multiplexer the tests run in."""
    environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for name in ("TMUX", "STY"):
        environment.pop(name, None)
    return environment


def press_and_wait_taken(s, pid, press):
    """Presses a key and waits until the program has read it: from then on it is past the key wait
    and on its way into the wait under test. Where no process's reads can be counted, a pause
    stands in: were the key still unread, the signal would end the key wait instead, which the
    case then passes without proving the wait under test."""
    if not PROCESS_FILES:
        press()
        time.sleep(0.5)
        return
    before = bytes_read(pid)
    press()
    wait(lambda: bytes_read(pid) != before, "the program did not read the key", interval=0.01)


def queued(fd):
    """Bytes waiting in a pipe."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def open_writer(fifo):
    """A writer on `fifo`, or None while nobody reads it."""
    try:
        return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        return None


def number_in(path):
    """The number a command wrote to `path`, once it is there."""
    def probe():
        if os.path.exists(path):
            with open(path) as f:
                words = f.read().split()
            return int(words[0]) if words else None
        return None
    return wait(probe, f"{path} did not appear", interval=0.01)


class StuckWaits(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-waits-")
        rs.write_list(self.work, "fruit.txt", ["Apple", "Banana", "Cherry"])
        self.entry = Entry("xterm-256color")

    def kill_on_failure(self, pid):
        """A program that does not end is not left behind by a failing test."""
        def kill():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.addCleanup(kill)

    def at_name(self, s, name):
        """Types `name` at the list prompt and presses Enter once it shows."""
        rs.at_prompt(s)
        s.type(name)
        s.wait_for(name)
        pid = s.pid()
        self.kill_on_failure(pid)
        press_and_wait_taken(s, pid, lambda: s.keys("Enter"))
        return pid

    def at_menu_key(self, s, key):
        """Loads the three fruits, answers the pairs and presses `key` at the output menu."""
        rs.at_prompt(s)
        pid = s.pid()
        self.kill_on_failure(pid)
        s.type("fruit.txt")
        s.keys("Enter")
        s.wait_for(rs.CHOICE)
        s.type("aaa")
        rs.wait_for_menu(s)
        press_and_wait_taken(s, pid, lambda: s.type(key))
        return pid

    def test_list_waits_end_on_each_signal(self):
        os.mkfifo(os.path.join(self.work, "pipe.txt"))
        os.mkfifo(os.path.join(self.work, "quiet.txt"))
        # (the list typed, the signal, whether a writer holds the FIFO open and says nothing)
        cases = [
            ("pipe.txt", signal.SIGTERM, False),  # nobody at the other end: the opening waits
            ("pipe.txt", signal.SIGHUP, False),
            ("quiet.txt", signal.SIGQUIT, True),  # a writer that never writes: the read waits
            ("/dev/zero", signal.SIGTERM, False),  # NULs for ever: the line never ends
            ("/dev/zero", signal.SIGHUP, False),
            ("/dev/tty", signal.SIGTERM, False),  # the terminal, where nobody types
        ]
        for name, sig, writer in cases:
            with self.subTest(name=name, signal=sig.name), RawSession(cwd=self.work) as s:
                pid = self.at_name(s, name)
                if writer:
                    fd = wait(lambda: open_writer(os.path.join(self.work, name)),
                              "the program did not open the FIFO", interval=0.01)
                    self.addCleanup(os.close, fd)
                os.kill(pid, sig)
                assert_restored(self, s, self.entry, 128 + sig, (name, name.upper()))

    def test_report_file_fifo_without_a_reader_ends_on_sigterm(self):
        os.mkfifo(os.path.join(self.work, "DUELSORT.DAT"))
        with RawSession(cwd=self.work) as s:
            pid = self.at_menu_key(s, "f")
            os.kill(pid, signal.SIGTERM)
            assert_restored(self, s, self.entry, 128 + signal.SIGTERM, (rs.MENU,))

    def test_printer_that_takes_no_bytes_ends_on_sigterm(self):
        # A printer FIFO whose reader never reads, with the smallest pipe there is: the report
        # fills it at once and every further byte waits.
        printer = os.path.join(self.work, "printer")
        os.mkfifo(printer)
        if F_SETPIPE_SZ is None:
            self.skipTest("this system cannot make a pipe small enough for the report to fill")
        reader = os.open(printer, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        fcntl.fcntl(reader, F_SETPIPE_SZ, 4096)
        items = [f"{k:03d} " + "p" * 70 for k in range(60)]
        rs.write_list(self.work, "long.txt", items)
        with RawSession(cwd=self.work, env={"DUELSORT_LPT1": printer}) as s:
            rs.at_prompt(s)
            pid = s.pid()
            self.kill_on_failure(pid)
            s.type("long.txt")
            s.keys("Enter")
            s.wait_for(rs.CHOICE)
            rs.answer_all(s, "a", len(items))
            rs.wait_for_menu(s)
            press_and_wait_taken(s, pid, lambda: s.type("p"))
            # The printer writes a line at a time: the pipe is full once the next line finds no
            # room, less than a line (a block at most) short of 4096 bytes, and the program
            # sleeps, waiting to send the rest.
            wait(lambda: queued(reader) > 4096 - 512 and
                 (not PROCESS_FILES or process_state(pid) == "S"),
                 "the printer pipe did not fill", interval=0.01)
            os.kill(pid, signal.SIGTERM)
            assert_restored(self, s, self.entry, 128 + signal.SIGTERM, (rs.MENU,))

    def start_on_pty(self, job=False):
        """The program on a pseudo-terminal of 80x25 that the test never reads, as a stalled link
        leaves it; returns (process, the test's side, the terminal's side, its settings before the
        program). `job`: in a process group of its own under the test, as a shell's job, where a
        stop stops it (in a session of its own its group is orphaned, and a stop does nothing)."""
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        before = termios.tcgetattr(slave)
        program = subprocess.Popen([BIN], stdin=slave, stdout=slave, stderr=slave, cwd=self.work,
                                   env=terminal_environment(), start_new_session=not job,
                                   process_group=0 if job else None)
        self.addCleanup(program.wait)
        self.kill_on_failure(program.pid)
        return program, master, slave, before

    def assert_ends_by(self, program, sig):
        """Sends `sig`; the program ends by it (well within the bound waited here: the end gives
        up a write nobody takes after a short limit)."""
        os.kill(program.pid, sig)
        wait(lambda: program.poll() is not None, "the program did not end", timeout=5)
        self.assertEqual(program.returncode, -sig)

    def test_a_frame_that_nobody_reads_ends_on_each_signal(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                program, master, slave, before = self.start_on_pty()
                wait(lambda: not termios.tcgetattr(slave)[3] & termios.ICANON, "no raw mode")
                # Each resize redraws the whole screen, until a frame finds the terminal full.
                written = []

                def stalled():
                    os.kill(program.pid, signal.SIGWINCH)
                    written.append(queued(master))
                    return len(written) > 10 and written[-1] - written[-11] < 512

                wait(stalled, "the frames never filled the terminal", interval=0.02)
                self.assert_ends_by(program, sig)
                self.assertEqual(termios.tcgetattr(slave), before, "terminal settings")

    def stall_frames(self, program, master):
        """Resizes until the program's frames find the terminal full: it writes no more than the
        signals' wake-ups (8 bytes each where the wake-up is an eventfd)."""
        if not PROCESS_FILES:
            self.skipTest("a stalled write is seen only through the process's write count")

        def writes_nothing():
            before = io_count(program.pid, "wchar")
            for _ in range(5):
                os.kill(program.pid, signal.SIGWINCH)
                time.sleep(0.05)
            return io_count(program.pid, "wchar") - before <= 5 * 8

        wait(writes_nothing, "the frames never filled the terminal", interval=0)

    def test_a_terminal_read_again_after_a_stalled_end_gets_the_reset_last(self):
        # At a pair, the cursor hidden; the terminal catches up only after the end (a link that
        # recovers, a Scroll Lock released): the reset must come after what it then shows.
        program, master, slave, before = self.start_on_pty()
        wait(lambda: not termios.tcgetattr(slave)[3] & termios.ICANON, "no raw mode")
        os.write(master, b"fruit.txt\r")
        time.sleep(0.5)
        self.stall_frames(program, master)
        self.assert_ends_by(program, signal.SIGTERM)
        shown = b""
        os.set_blocking(master, False)
        while True:
            try:
                shown += os.read(master, 65536)
            except (BlockingIOError, OSError):
                break
        self.assertIn(rs.CHOICE.encode(), shown)
        reset = Entry("xterm-256color", inside_tmux=False).reset()
        self.assertTrue(shown.endswith(reset), f"the terminal's bytes end {shown[-60:]!r}")

    def test_a_stop_and_continue_during_a_stalled_frame_leave_the_program_running(self):
        # A continue cancels the stop before it: the program does not stop once the frame is out.
        program, master, slave, before = self.start_on_pty(job=True)
        wait(lambda: not termios.tcgetattr(slave)[3] & termios.ICANON, "no raw mode")
        self.stall_frames(program, master)
        # The stop's handler has run (it wakes the waits) before the continue comes: a continue
        # that finds the stop still pending would have the system drop it.
        woken = io_count(program.pid, "wchar")
        os.kill(program.pid, signal.SIGTSTP)
        wait(lambda: io_count(program.pid, "wchar") > woken, "the stop was not taken", interval=0.01)
        os.kill(program.pid, signal.SIGCONT)
        time.sleep(0.2)
        os.set_blocking(master, False)
        deadline = time.monotonic() + 1
        while time.monotonic() < deadline:
            try:
                os.read(master, 65536)
            except BlockingIOError:
                time.sleep(0.01)
        self.assertEqual(process_state(program.pid), "S", "the program stopped after all")
        self.assertFalse(termios.tcgetattr(slave)[3] & termios.ICANON, "raw mode given up")

    def run_to_its_line(self, typed, stderr, env=None):
        """The program with no terminal, `typed` as its standard input and `stderr` as its
        standard error, once it has read every key and sleeps: it waits to write a line there."""
        keys = os.path.join(self.work, "keys")
        with open(keys, "wb") as f:
            f.write(typed)
        with open(keys, "rb") as stdin:
            program = subprocess.Popen([BIN], stdin=stdin, stdout=subprocess.DEVNULL,
                                       stderr=stderr, cwd=self.work, env=env,
                                       start_new_session=True)
        self.addCleanup(program.wait)
        self.kill_on_failure(program.pid)
        # Every key read and the program asleep: it waits to write its line. Where no process's
        # reads can be seen, a pause stands in.
        if PROCESS_FILES:
            wait(lambda: read_offset(program.pid, 0) == os.path.getsize(keys) and
                 process_state(program.pid) == "S", "the program did not come to its line")
        else:
            time.sleep(1)
        return program

    def test_the_error_line_on_a_full_standard_error_ends_on_sigterm(self):
        # No terminal at all: the Untrapped Error line goes to standard error, a pipe that is full
        # and that nobody reads.
        if F_SETPIPE_SZ is None:
            self.skipTest("this system cannot make a pipe small enough to fill")
        reader, writer = os.pipe()
        self.addCleanup(os.close, reader)
        self.addCleanup(os.close, writer)
        fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
        os.write(writer, b"x" * 4096)
        program = self.run_to_its_line(b"nodir\\x.txt\r", writer)
        self.assert_ends_by(program, signal.SIGTERM)

    def test_a_line_longer_than_the_room_on_a_terminal_ends_on_sigterm(self):
        # Standard error a terminal that nobody reads, with a little room left: it polls as
        # writable, but a blocking write of the journal's long line would wait there for ever.
        with open(os.path.join(self.work, "LIST.TXT"), "wb") as f:
            f.write(b"a\r\nb\r\n")
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        tty.setraw(slave)
        flags = fcntl.fcntl(slave, fcntl.F_GETFL)
        fcntl.fcntl(slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        try:
            while True:
                os.write(slave, b"x" * 1024)
        except BlockingIOError:
            pass
        fcntl.fcntl(slave, fcntl.F_SETFL, flags)
        os.read(master, 2000)
        environment = dict(os.environ, DUELSORT_JOURNAL="/nonexistent-dir/" + "j" * 4000)
        program = self.run_to_its_line(b"list.txt\ra", slave, environment)
        self.assert_ends_by(program, signal.SIGTERM)

    def test_a_signal_ends_the_key_wait_with_only_the_wakeups_descriptors_to_spare(self):
        # The signals' wake-up gets its descriptors while no more are to be had.
        if sanitized(BIN):
            self.skipTest("the sanitizers' runtime opens a pipe of its own to check memory, "
                          "so the wake-up's descriptors are not enough for it")
        with rs.wrapped_session(self.work, SPARE_FOR_THE_WAKEUP) as s:
            rs.at_prompt(s)
            s.type("fru")
            s.wait_for("fru")
            pid = s.pid()
            self.kill_on_failure(pid)
            os.kill(pid, signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 128 + signal.SIGTERM)
            self.assertEqual(s.stty_after(), s.stty_before(), "terminal settings")
            self.assertTrue(s.cursor_visible(), "the cursor is shown")

    def test_a_failing_printer_command_is_seen_when_child_signals_were_ignored(self):
        # The command reads the whole report and then fails: only its status tells.
        env = {"DUELSORT_LPT1": "|cat >/dev/null; exit 4"}
        with rs.wrapped_session(self.work, CHILD_SIGNAL_IGNORED, env) as s:
            rs.start_list(s, "fruit.txt")
            s.wait_for(rs.CHOICE)
            s.type("aaa")
            rs.wait_for_menu(s)
            s.type("p")
            rows = s.wait_until(lambda r: any(rs.ANOTHER in x or "Not Ready" in x for x in r))
            self.assertTrue(any(" Printer Not Ready " in r for r in rows), "\n".join(rows))
            rs.wait_for_menu(s)
            s.type("fn")
            rs.wait_end(s)

    def test_printer_command_still_running_is_ended_with_the_program(self):
        # (the command, the signal): one that ends on SIGTERM, one that ignores it and needs the
        # SIGKILL that follows a second later.
        cases = [
            ("echo $$ > cmd.pid; exec sleep 1000", signal.SIGTERM),
            ("trap '' TERM; echo $$ > cmd.pid; sleep 1000; :", signal.SIGQUIT),
        ]
        for command, sig in cases:
            pid_file = os.path.join(self.work, "cmd.pid")
            if os.path.exists(pid_file):
                os.unlink(pid_file)
            env = {"DUELSORT_LPT1": f"|cd {self.work} && {command}"}
            with self.subTest(command), RawSession(cwd=self.work, env=env) as s:
                pid = self.at_menu_key(s, "p")
                group = number_in(pid_file)
                self.addCleanup(lambda g=group: group_gone(g) or os.killpg(g, signal.SIGKILL))
                os.kill(pid, sig)
                assert_restored(self, s, self.entry, 128 + sig, (rs.MENU,))
                wait(lambda: group_gone(group), "the printer command lives on")


if __name__ == "__main__":
    unittest.main()
