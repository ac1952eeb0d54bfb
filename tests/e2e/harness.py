"""Drives the real duelsort binary in a tmux pane, as a user at a terminal would."""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import uuid

BIN = os.environ.get("DUELSORT_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "duelsort")
BIN = os.path.abspath(BIN)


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
    """One tmux server with one pane running `args` (default: the program) in `cwd`.

    The pane runs a small wrapper that records `stty -g` before and after the program and the
    program's exit status, then stays open so that the last screen can still be read.
    """

    def __init__(self, args=None, cwd=None, env=None, width=80, height=25, term="xterm-256color",
                 stdin=None, stdout=None):
        self.dir = tempfile.mkdtemp(prefix="duelsort-e2e-")
        self.cwd = cwd or self.dir
        self.socket = "duelsort-" + uuid.uuid4().hex[:12]
        self.status_file = os.path.join(self.dir, "status")
        self.before_file = os.path.join(self.dir, "stty-before")
        self.after_file = os.path.join(self.dir, "stty-after")
        argv = [BIN] + list(args or [])
        command = " ".join(shlex.quote(a) for a in argv)
        if stdin:
            command += " < " + shlex.quote(stdin)
        if stdout:
            command += " > " + shlex.quote(stdout)
        environment = {"TERM": term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        environment.update(env or {})
        exports = " ".join(f"{k}={shlex.quote(v)}" for k, v in environment.items())
        script = (
            f"cd {shlex.quote(self.cwd)}; stty -g > {self.before_file}; "
            f"env {exports} {command}; echo $? > {self.status_file}.tmp; "
            f"stty -g > {self.after_file}; mv {self.status_file}.tmp {self.status_file}; "
            "exec sleep 100000")
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-s", "main", "sh", "-c", script)
        self._tmux("set-option", "-g", "status", "off")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=check,
                              capture_output=True, text=True)

    def close(self):
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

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

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))

    def pid(self):
        """The program's process id (the child of the pane's shell)."""
        shell = self._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").stdout.strip()
        out = subprocess.run(["pgrep", "-P", shell, "-f", os.path.basename(BIN)],
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

    # --- output ----------------------------------------------------------------------------
    def capture(self, escapes=False):
        args = ["capture-pane", "-p", "-t", "main"]
        if escapes:
            args.insert(1, "-e")
        return self._tmux(*args).stdout

    def rows(self):
        """The pane's rows as a list of strings, right blanks kept to the pane width."""
        lines = self.capture().split("\n")
        width = int(self._tmux("display-message", "-p", "-t", "main", "#{pane_width}")
                    .stdout.strip())
        height = int(self._tmux("display-message", "-p", "-t", "main", "#{pane_height}")
                     .stdout.strip())
        lines = (lines + [""] * height)[:height]
        return [line.ljust(width) for line in lines]

    def cursor(self):
        """(row, column), 1-based, of the pane's cursor."""
        out = self._tmux("display-message", "-p", "-t", "main",
                         "#{cursor_y} #{cursor_x}").stdout.split()
        return int(out[0]) + 1, int(out[1]) + 1

    def wait_for(self, text, timeout=10.0):
        """Waits until `text` shows anywhere on the screen; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if any(text in row for row in rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} did not appear; screen:\n" + "\n".join(rows))
            time.sleep(0.02)

    def wait_until(self, predicate, what="the expected screen", timeout=10.0):
        """Waits until predicate(rows) holds; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} did not show; screen:\n" + "\n".join(rows))
            time.sleep(0.02)

    def wait_exit(self, timeout=10.0):
        """Waits for the program to end; returns its exit status."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.status_file):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; screen:\n" +
                                     "\n".join(self.rows()))
            time.sleep(0.02)
        with open(self.status_file) as f:
            return int(f.read().strip())

    def stty_before(self):
        with open(self.before_file) as f:
            return f.read().strip()

    def stty_after(self):
        with open(self.after_file) as f:
            return f.read().strip()
