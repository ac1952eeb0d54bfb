"""Printing through a real CUPS spooler, as the README shows it: a private cupsd of this test's own
(its configuration, spool, state and logs in a scratch directory, listening on a loopback port
only) with queues whose device is a small backend that keeps each job's bytes in a file. P sends
the report through `lp`, and the bytes the queue delivers are compared with the report.

Skipped, with the reason, where cupsd cannot start (not installed, or refused by the system)."""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import ranking_support as rs
from harness import wait

CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"

CUPSD_CONF = """Listen 127.0.0.1:{port}
Browsing No
WebInterface No
DefaultAuthType None
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """ServerRoot {dir}/root
ServerBin {dir}/bin
RequestRoot {dir}/spool
TempDir {dir}/spool/tmp
CacheDir {dir}/cache
StateDir {dir}/state
Printcap {dir}/printcap
ErrorLog {dir}/log/error_log
AccessLog {dir}/log/access_log
PageLog {dir}/log/page_log
"""

# A device for a queue: keep:PATH writes each job's bytes to PATH. Only its owner may run it, so
# a cupsd started as root runs it as root, able to write in the scratch directory.
KEEP_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct keep "Unknown" "Keeps each job in a file"'; exit 0; fi
out="${DEVICE_URI#keep:}"
if [ -n "$6" ]; then cat "$6" > "$out" || exit 1; else cat > "$out" || exit 1; fi
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrivateCups:
    """A cupsd of its own, ended by its process id when closed."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="duelsort-cups-")
        self.process = None
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        if not os.path.exists(CUPSD):
            raise unittest.SkipTest("cupsd is not installed (tools/install-deps test installs it)")
        for sub in ("root", "bin/backend", "spool/tmp", "cache", "state", "log", "out"):
            os.makedirs(os.path.join(self.dir, sub))
        # cupsd starts each backend through its own helper, from the helpers' directory.
        os.symlink("/usr/lib/cups/daemon", os.path.join(self.dir, "bin", "daemon"))
        backend = os.path.join(self.dir, "bin", "backend", "keep")
        with open(backend, "w") as f:
            f.write(KEEP_BACKEND)
        os.chmod(backend, 0o700)
        self.port = free_port()
        conf = os.path.join(self.dir, "cupsd.conf")
        files = os.path.join(self.dir, "cups-files.conf")
        with open(conf, "w") as f:
            f.write(CUPSD_CONF.format(port=self.port))
        with open(files, "w") as f:
            f.write(CUPS_FILES_CONF.format(dir=self.dir))
        self.env = dict(os.environ, CUPS_SERVER=f"127.0.0.1:{self.port}")
        with open(os.path.join(self.dir, "log", "cupsd.out"), "wb") as out:
            self.process = subprocess.Popen([CUPSD, "-f", "-c", conf, "-s", files],
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        deadline = time.monotonic() + 20
        while not self._running():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise unittest.SkipTest("cupsd did not start: " + self._log_tail())
            time.sleep(0.1)

    def _running(self):
        done = subprocess.run(["lpstat", "-r"], env=self.env, capture_output=True, text=True)
        return "scheduler is running" in done.stdout and "not" not in done.stdout

    def _log_tail(self):
        text = ""
        for name in ("cupsd.out", "error_log"):
            path = os.path.join(self.dir, "log", name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text += f.read()[-600:]
        return text.strip() or "no log"

    def add_queue(self, name):
        """A queue without a driver, which passes each job on as it is; returns the path its jobs
        are kept at."""
        kept = os.path.join(self.dir, "out", name)
        subprocess.run(["lpadmin", "-p", name, "-E", "-v", "keep:" + kept], env=self.env,
                       check=True, capture_output=True)
        return kept

    def completed(self, queue):
        """The jobs of `queue` that have completed."""
        out = subprocess.run(["lpstat", "-W", "completed", "-o", queue], env=self.env,
                             capture_output=True, text=True).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def delivered(self, queue, kept):
        """What the queue's one job delivered, once it has completed."""
        wait(lambda: self.completed(queue), lambda: f"no job of {queue} completed; log:\n" +
             self._log_tail(), timeout=30)
        with open(kept, "rb") as f:
            return f.read()

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class CupsPrinting(rs.WorkTest):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()

    @classmethod
    def tearDownClass(cls):
        cls.cups.close()

    def print_report(self, setting, items, stderr=None):
        """Ranks `items` (every pair answered A) with DUELSORT_LPT1 as `setting` and presses P;
        returns the session at the another-output question."""
        env = {"DUELSORT_LPT1": setting, "CUPS_SERVER": self.cups.env["CUPS_SERVER"]}
        s = self.start(env=env, stderr=stderr)
        rs.rank_list(s, "print.txt", items, "a")
        rs.choose_output(s, "p", timeout=30)
        return s

    def test_the_report_reaches_the_queue_byte_for_byte(self):
        # 60 items: two pages, each ended by its form feed; one item holds code page 437 bytes.
        items = ["Caf\x82 cr\x8ame"] + [f"Item {k:02d}" for k in range(1, 60)]
        tallies = [len(items) - 1 - k for k in range(len(items))]
        listing = [rs.listing_line(t, i).encode("latin-1") + b"\r\n"
                   for t, i in zip(tallies, items)]
        rows = (("dsraw", "|lp -d dsraw -o raw", "latin-1"),  # the README's bytes as they are
                ("dsutf8", "|iconv -f CP437 -t UTF-8 | lp -d dsutf8 -t DUELSORT", "utf-8"))
        for queue, setting, encoding in rows:
            with self.subTest(setting):
                kept = self.cups.add_queue(queue)
                before = rs.today()
                s = self.print_report(setting, items)
                after = rs.today()
                delivered = self.cups.delivered(queue, kept)
                expected = [rs.printed_report("PRINT.TXT", d, listing) for d in {before, after}]
                if encoding == "utf-8":
                    expected = [e.decode("cp437").encode("utf-8") for e in expected]
                self.assertIn(delivered, expected)
                self.assertEqual(delivered.count(b"\x0c"), 2)
                rs.end_session(s)

    def test_a_mistyped_queue_is_not_ready_and_lp_says_why_after_the_end(self):
        errors = os.path.join(self.work, "errors")
        env = {"DUELSORT_LPT1": "|lp -d ofice -o raw",
               "CUPS_SERVER": self.cups.env["CUPS_SERVER"]}
        s = self.start(env=env, stderr=errors)
        rs.rank_list(s, "print.txt", ["one", "two"], "a")
        s.type("p")
        rows = s.wait_for(" Printer Not Ready ")
        self.assertEqual(rows[22][30:49], " Printer Not Ready ")
        rs.wait_for_menu(s)
        s.type("s")
        s.wait_for("Press Any Key to Continue")
        s.type(" ")
        rs.end_session(s)
        with open(errors) as f:
            self.assertEqual(f.read().splitlines(), [
                "duelsort: LPT1: the print command \"lp -d ofice -o raw\" failed with exit "
                "status 1; it said:",
                "  lp: Error - The printer or class does not exist."])


if __name__ == "__main__":
    unittest.main()
