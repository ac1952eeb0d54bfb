"""Drives the real duelsort binary in a tmux pane, as a user at a terminal would."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

BIN = os.environ.get("DUELSORT_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "duelsort")
BIN = os.path.abspath(BIN)


_SGR = re.compile(r"\x1b\[([0-9;]*)m")

# The portable build's tests look at processes the way every POSIX system can (ps, kill), as
# they must where there is no /proc; other builds read /proc where it is.
PORTABLE = os.environ.get("DUELSORT_PORTABLE_BUILD") == "1"
PROCESS_FILES = not PORTABLE and os.path.isdir("/proc/self")


def wait(probe, what, timeout=10.0, interval=0.02):
    """Calls probe() until it returns something true, and returns that; after `timeout` seconds
    fails with `what` (a text, or a function that makes one, for a message that shows the state
    at the time of the failure)."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(what() if callable(what) else what)
        time.sleep(interval)


def scratch_directory(test, prefix):
    """A new directory of `test`'s own (named from `prefix`), removed with all it holds when the
    test ends, whether it passes, fails or is skipped."""
    path = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, path, True)
    return path


def group_gone(pgid):
    """Whether no process of the process group `pgid` is left."""
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return True
    return False


def stopped(pid):
    """Whether the process is stopped (by SIGTSTP or SIGSTOP)."""
    if PROCESS_FILES:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"
    state = subprocess.run(["ps", "-o", "stat=", "-p", str(pid)], capture_output=True,
                           text=True).stdout.strip()
    return state.startswith("T")


def alive(pid):
    """Whether process `pid` is there (a zombie counts, as it does in /proc)."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def swap_red_blue(colour):
    """PC and ANSI colour numbers have red and blue the other way round; None (the default) and
    24-bit colours stay as they are."""
    if not isinstance(colour, int):
        return colour
    return (colour & 0b1010) | ((colour & 1) << 2) | ((colour & 4) >> 2)


class Pen:
    """SGR state as tmux reports it: ANSI colour numbers (None for the terminal's default) and the
    attributes that matter here."""

    def __init__(self):
        self.fg = self.bg = None
        self.bold = self.blink = self.reverse = False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.__init__()
            elif 30 <= c <= 37 or 90 <= c <= 97:
                self.fg = c - 30 if c < 90 else c - 90 + 8
            elif 40 <= c <= 47 or 100 <= c <= 107:
                self.bg = c - 40 if c < 100 else c - 100 + 8
            elif c == 39:
                self.fg = None
            elif c == 49:
                self.bg = None
            elif c in (1, 5, 7, 22, 25, 27):
                setattr(self, {1: "bold", 5: "blink", 7: "reverse", 22: "bold", 25: "blink",
                               27: "reverse"}[c], c < 20)
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                setattr(self, "fg" if c == 38 else "bg", codes[i + 2])
                i += 2
            elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
                setattr(self, "fg" if c == 38 else "bg", tuple(codes[i + 2:i + 5]))
                i += 4
            i += 1

    def look(self):
        return (self.fg, self.bg, self.bold, self.blink, self.reverse)


def seen(ch, look):
    """What a cell shows of its look: a blank shows only its background and reverse video (its
    foreground, bold and blink cannot be seen, and the program does not send them)."""
    if ch != " ":
        return look
    return (None, look[1], False, False, look[4])


# Runs the program as a job of a job-control shell, so that SIGTSTP stops it (in the pane's plain
# sh the process group is orphaned and the system drops SIGTSTP); SIGUSR1 brings it back to the
# foreground as `fg` does.
JOB_SHELL = """#!/bin/bash
set -m
trap 'resume=1' USR1
"$@"
status=$?
while [ -n "$(jobs -s)" ]; do
  sleep 0.05
  if [ -n "$resume" ]; then resume=; fg >/dev/null; status=$?; fi
done
exit $status
"""


class Session:
    """One tmux server with one pane running `program` (default: the program under test) with
    `args` in `cwd`; with `job_shell`, as a job of JOB_SHELL.

    The pane runs a small wrapper that records `stty -g` before and after the program and the
    program's exit status, then stays open so that the last screen can still be read. The program
    keeps its state (the answer journal) in a directory of the session's own unless `env` names
    an XDG_STATE_HOME. Closing it
    kills the server by its own socket name and removes the socket file and the directory.
    """

    def __init__(self, args=None, cwd=None, env=None, width=80, height=25, term="xterm-256color",
                 stdin=None, stdout=None, stderr=None, program=None, job_shell=False):
        self.dir = tempfile.mkdtemp(prefix="duelsort-e2e-")
        # Beside the directory the program may run in, which some tests list.
        self.state_dir = tempfile.mkdtemp(prefix="duelsort-state-")
        self.cwd = cwd or self.dir
        self.socket = "duelsort-" + uuid.uuid4().hex[:12]
        self.status_file = os.path.join(self.dir, "status")
        self.before_file = os.path.join(self.dir, "stty-before")
        self.after_file = os.path.join(self.dir, "stty-after")
        argv = [program or BIN] + list(args or [])
        if job_shell:
            wrapper = os.path.join(self.dir, "job.sh")
            with open(wrapper, "w") as f:
                f.write(JOB_SHELL)
            os.chmod(wrapper, 0o755)
            argv.insert(0, wrapper)
        command = " ".join(shlex.quote(a) for a in argv)
        if stdin:
            command += " < " + shlex.quote(stdin)
        if stdout:
            command += " > " + shlex.quote(stdout)
        if stderr:
            command += " 2> " + shlex.quote(stderr)
        # A state directory of the session's own, so that no journal is read from or left in the
        # user's home; a test that resumes a run gives the sessions one directory of its own.
        # GNU screen's STY, where the tests themselves run in screen, would change the cursor.
        environment = {"TERM": term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                       "XDG_STATE_HOME": self.state_dir, "STY": None}
        environment.update(env or {})
        # A value of None takes the variable away (TMUX, which the pane itself gets from tmux).
        exports = " ".join([f"-u {k}" for k, v in environment.items() if v is None] +
                           [f"{k}={shlex.quote(v)}" for k, v in environment.items() if v is not None])
        script = (
            f"cd {shlex.quote(self.cwd)}; stty -g > {self.before_file}; "
            f"env {exports} {command}; echo $? > {self.status_file}.tmp; "
            f"stty -g > {self.after_file}; mv {self.status_file}.tmp {self.status_file}; "
            "exec sleep 100000")
        self.socket_path = None
        try:
            self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y",
                       str(height), "-s", "main", "sh", "-c", script)
            # tmux leaves its socket file behind when the server is killed: keep its path.
            self.socket_path = self.pane_value("socket_path")
            self._tmux("set-option", "-g", "status", "off")
        except BaseException:
            self.close()
            raise

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=check,
                              capture_output=True, text=True)

    def pane_value(self, name):
        """One of tmux's format variables for the pane: 'cursor_flag', 'pane_tty', ..."""
        out = self._tmux("display-message", "-p", "-t", "main", "#{" + name + "}").stdout
        return out.strip()

    def close(self):
        try:
            program = self.pid()
        except (subprocess.CalledProcessError, ValueError):
            program = None  # the server or the pane is gone already
        self._tmux("kill-server", check=False)
        if program:
            self._end_leftover(program)
        if self.socket_path:
            try:
                os.remove(self.socket_path)
            except FileNotFoundError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.state_dir, ignore_errors=True)

    @staticmethod
    def _end_leftover(pid, grace=2.0):
        """The program still running when its pane went away gets a grace to end by the hang-up;
        after that it and its children are killed, so that no test leaves a process behind (a
        sanitizer build's leak check at exit can hang when the hang-up comes in the middle)."""
        try:
            wait(lambda: not alive(pid), "", timeout=grace)
            return
        except AssertionError:
            pass
        children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True,
                                  text=True).stdout.split()
        for victim in [pid] + [int(c) for c in children]:
            try:
                os.kill(victim, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- input -----------------------------------------------------------------------------
    def keys(self, *keys):
        """tmux key names, as send-keys takes them: 'Enter', 'C-c', 'F1', 'Left'."""
        self._tmux("send-keys", "-t", "main", *keys)

    def type(self, text):
        self._tmux("send-keys", "-t", "main", "-l", text)

    def pipe_pane(self, command=None):
        """Copies everything the program writes to the pane to the shell command `command`
        (tmux's pipe-pane -O); without a command, stops the copy."""
        if command:
            self._tmux("pipe-pane", "-O", "-t", "main", command)
        else:
            self._tmux("pipe-pane", "-t", "main")

    def paste(self, data):
        """Writes the bytes `data` to the program's terminal in one piece, as they stand (no
        bracketed-paste marks, LF kept), as a paste or a burst of keys comes."""
        subprocess.run(["tmux", "-L", self.socket, "load-buffer", "-b", "burst", "-"], input=data,
                       check=True, capture_output=True)
        self._tmux("paste-buffer", "-r", "-d", "-b", "burst", "-t", "main")

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))

    def pid(self):
        """The program's process id (the child of the pane's shell)."""
        shell = self.pane_value("pane_pid")
        out = subprocess.run(["pgrep", "-P", shell, "-f", os.path.basename(BIN)],
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

    def job_pid(self):
        """With `job_shell`: the process id of the program, the job shell's child."""
        out = subprocess.run(["pgrep", "-P", str(self.pid())], capture_output=True,
                             text=True).stdout.split()
        return int(out[0]) if out else None

    def tty_settings(self):
        """`stty -g` of the pane's terminal as it is now."""
        with open(self.pane_value("pane_tty")) as tty:
            return subprocess.run(["stty", "-g"], stdin=tty, capture_output=True,
                                  text=True).stdout.strip()

    # --- output ----------------------------------------------------------------------------
    def capture(self, escapes=False):
        args = ["capture-pane", "-p", "-t", "main"]
        if escapes:
            args.insert(1, "-e")
        return self._tmux(*args).stdout

    def cells(self, keep_blanks=False, cleared=None):
        """The screen as rows of (character, Pen.look()), read from tmux's capture with escapes;
        `keep_blanks` keeps the blanks at the ends of the rows. tmux leaves out, even then, the
        cells at a row's end that a clear or an erase left and nothing wrote since: `cleared`, the
        Pen.look() they were cleared in, fills them in to the pane's width."""
        args = ["capture-pane", "-p", "-e", "-t", "main"] + (["-N"] if keep_blanks else [])
        pen = Pen()  # tmux carries the colours from one line to the next
        grid = []
        for line in self._tmux(*args).stdout.split("\n")[:25]:
            row, pos = [], 0
            while pos < len(line):
                m = _SGR.match(line, pos)
                if m:
                    pen.apply(m.group(1))
                    pos = m.end()
                elif line[pos] == "\x1b":  # another escape (tmux sends none in practice)
                    pos += 1
                else:
                    row.append((line[pos], seen(line[pos], pen.look())))
                    pos += 1
            if cleared is not None:
                width = int(self.pane_value("pane_width"))
                row += [(" ", seen(" ", cleared))] * (width - len(row))
            grid.append(row)
        return grid

    def rows(self):
        """The pane's rows as a list of strings, right blanks kept to the pane width."""
        lines = self.capture().split("\n")
        width = int(self.pane_value("pane_width"))
        height = int(self.pane_value("pane_height"))
        lines = (lines + [""] * height)[:height]
        return [line.ljust(width) for line in lines]

    def cursor(self):
        """(row, column), 1-based, of the pane's cursor."""
        return int(self.pane_value("cursor_y")) + 1, int(self.pane_value("cursor_x")) + 1

    def cursor_visible(self):
        return self.pane_value("cursor_flag") == "1"

    def screen(self):
        return "\n".join(self.rows())

    def wait_for(self, text, timeout=10.0):
        """Waits until `text` shows anywhere on the screen; returns the rows."""
        return self.wait_until(lambda rows: any(text in row for row in rows), repr(text), timeout)

    def wait_until(self, predicate, what="the expected screen", timeout=10.0):
        """Waits until predicate(rows) holds; returns the rows."""
        last = []

        def probe():
            last[:] = self.rows()
            return last if predicate(last) else None

        return wait(probe, lambda: f"{what} did not show; screen:\n" + "\n".join(last),
                    timeout)

    def ended(self):
        return os.path.exists(self.status_file)

    def wait_exit(self, timeout=10.0):
        """Waits for the program to end; returns its exit status."""
        wait(self.ended, lambda: "the program did not end; screen:\n" + self.screen(), timeout)
        with open(self.status_file) as f:
            return int(f.read().strip())

    def stty_before(self):
        with open(self.before_file) as f:
            return f.read().strip()

    def stty_after(self):
        with open(self.after_file) as f:
            return f.read().strip()
