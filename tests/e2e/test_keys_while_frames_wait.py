"""Keys typed while a frame waits for a terminal that takes no bytes (a slow link, a paused
terminal) decode as when the terminal takes every byte at once: the silence after an Esc is seen
while the frame waits, so an Esc and a key typed 0.3 s later stay two keys, not Alt and the key.

The program runs on a pseudo-terminal of the test's own whose output queue the test fills and
then leaves unread, so that the frame after the next key waits; once the keys are typed the test
reads the queue again and a terminal emulator (pyte) shows what the program drew."""

import fcntl
import os
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

import ranking_support as rs
from harness import BIN, PROCESS_FILES, scratch_directory, stopped, wait

try:
    import pyte
except ImportError:  # Debian's module under a Python that does not look there
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

ESC = b"\x1b"
# Far longer than the Esc delay (50 ms): a person's pace, not one key's sequence.
LATER = 0.3


class StalledPty:
    """The program on a pseudo-terminal of 80x25 in `cwd`, and the emulator that shows what it
    writes there. It runs in a process group of its own under the test, as a shell's job, where a
    stop stops it. `stall()` fills the terminal's output queue with bytes of the test's own, so
    that the program's next write waits; `release()` reads on, leaving those bytes out."""

    def __init__(self, test, cwd):
        self.master, slave = os.openpty()
        test.addCleanup(os.close, self.master)
        # Held open, so that what the program leaves in the terminal's input stays there after it.
        test.addCleanup(os.close, slave)
        self.slave = slave
        self.slave_path = os.ttyname(slave)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           XDG_STATE_HOME=os.path.join(cwd, "state"))
        for name in ("TMUX", "STY", "ESCDELAY"):
            environment.pop(name, None)
        self.program = subprocess.Popen([BIN], stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                                        env=environment, process_group=0)
        test.addCleanup(self.program.wait)
        test.addCleanup(self.kill)
        os.set_blocking(self.master, False)
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.reading = True
        self.filler = 0  # bytes of the test's own still ahead in the queue

    def kill(self):
        if self.program.poll() is None:
            self.program.kill()

    def pump(self):
        """Takes what waits on the terminal into the emulator, while the test reads it."""
        while self.reading:
            try:
                data = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                return
            skipped = min(self.filler, len(data))
            self.filler -= skipped
            self.stream.feed(data[skipped:])

    def rows(self):
        self.pump()
        return [row.rstrip() for row in self.screen.display]

    def wait_for(self, text):
        def probe():
            return any(text in row for row in self.rows())
        try:
            wait(probe, f"{text!r} did not show", timeout=10)
        except AssertionError:
            raise AssertionError(f"{text!r} did not show:\n" + "\n".join(self.rows())) from None

    def stall(self):
        """Fills the output queue until the terminal takes no more: no byte the program writes
        from now on gets through until release()."""
        self.pump()
        self.reading = False
        writer = os.open(self.slave_path, os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
        # The system moves what waits on to the reading side's buffer a moment later, which makes
        # room again: the queue is full once it has taken nothing for a while.
        refused = 0
        try:
            while refused < 5:
                try:
                    self.filler += os.write(writer, b"\0" * 4096)
                    refused = 0
                except BlockingIOError:
                    refused += 1
                    time.sleep(0.02)
        finally:
            os.close(writer)

    def release(self):
        self.reading = True
        self.pump()

    def given_back(self):
        """Whether the program has put the terminal's first settings back (line input again)."""
        return bool(termios.tcgetattr(self.slave)[3] & termios.ICANON)

    def left_in_input(self):
        """What waits in the terminal's input for whatever reads it next."""
        reader = os.open(self.slave_path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return os.read(reader, 4096)
        except BlockingIOError:
            return b""
        finally:
            os.close(reader)

    def type(self, data):
        os.write(self.master, data)

    def type_and_wait_taken(self, data):
        """Types `data` and waits until the program has read it: it is then past its key wait and
        on its way into the frame that waits. Where no process's reads can be counted, a pause
        stands in."""
        if not PROCESS_FILES:
            self.type(data)
            time.sleep(0.5)
            return
        before = bytes_read(self.program.pid)
        self.type(data)
        wait(lambda: bytes_read(self.program.pid) != before, "the program did not read the key",
             interval=0.01)


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise AssertionError("no rchar in /proc/<pid>/io")


class KeysWhileAFrameWaits(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-stalled-keys-")
        rs.write_list(self.work, "list.txt", [f"Item {k:02d}" for k in range(6)])
        self.pty = StalledPty(self, self.work)
        self.pty.wait_for(rs.PROMPT)

    def end(self):
        os.kill(self.pty.program.pid, signal.SIGTERM)
        self.assertEqual(self.pty.program.wait(timeout=10), -signal.SIGTERM)

    def test_an_esc_and_a_key_later_at_a_pair_are_two_keys(self):
        # B answers the first pair, the Esc is rejected, A answers the second: the third shows.
        self.pty.type(b"list.txt\r")
        self.pty.wait_for("B:  Item 01")
        self.pty.stall()
        self.pty.type_and_wait_taken(b"b")
        self.pty.type(ESC)
        time.sleep(LATER)
        self.pty.type(b"a")
        self.pty.release()
        self.pty.wait_for("B:  Item 03")
        self.assertIn("A:  Item 00", "\n".join(self.pty.rows()))
        self.end()

    def test_an_esc_and_a_name_later_at_the_list_prompt_load_the_list(self):
        # The Esc erases the x; the name typed after it loads the list.
        self.pty.stall()
        self.pty.type_and_wait_taken(b"x")
        self.pty.type(ESC)
        time.sleep(LATER)
        self.pty.type(b"list.txt\r")
        self.pty.release()
        self.pty.wait_for("B:  Item 01")
        self.assertIn("Processing LIST.TXT", "\n".join(self.pty.rows()))
        self.end()

    def test_keys_typed_while_the_end_waits_are_left_for_the_shell(self):
        # Once the Enter that ends the program is read, it reads no more keys: a line typed
        # while its last frame waits is the shell's.
        self.pty.type(b"END")
        self.pty.wait_for("END")
        self.pty.stall()
        self.pty.type_and_wait_taken(b"\r")
        self.pty.type(b"echo typed ahead\r")
        time.sleep(LATER)  # a program that still read the keys would take them meanwhile
        self.pty.release()
        self.assertEqual(self.pty.program.wait(timeout=10), 0)
        # Its line end as the terminal took it, raw (CR) or already given back (LF).
        self.assertEqual(self.pty.left_in_input().rstrip(b"\r\n"), b"echo typed ahead")

    def test_keys_typed_while_a_stop_gives_the_terminal_back_are_left_for_the_shell(self):
        # The stop gives the settings back before its last bytes, which wait: what is typed from
        # then on is the shell's, which reads the terminal while the program is stopped.
        self.pty.stall()
        os.kill(self.pty.program.pid, signal.SIGTSTP)
        wait(self.pty.given_back, "the program did not give the terminal back")
        self.pty.type(b"ls\r")
        time.sleep(LATER)  # a program that still read the keys would take them meanwhile
        self.pty.release()
        wait(lambda: stopped(self.pty.program.pid), "the program did not stop")
        self.assertEqual(self.pty.left_in_input(), b"ls\n")


if __name__ == "__main__":
    unittest.main()
