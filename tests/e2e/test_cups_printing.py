"""Printing through a real CUPS spooler, as the README shows it: a private cupsd of this test's own
(its configuration, spool, state and logs in a scratch directory, listening on a loopback port
only, Debian's own backends and filters) with queues whose device is `socket://` to a listener the
test runs on loopback, as a network printer's port. P sends the report through `lp`: a raw queue
must deliver exactly the report's bytes, and a text queue, fed by the README's UTF-8 recipe, must
print its pages and no blank sheet after them. With no setting and no printer device, the user's
default destination is such a text queue: it gets the report in UTF-8 and prints every line of it.

Skipped, with the reason, only where cupsd cannot start (not installed, or refused by the
system)."""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import ranking_support as rs
from harness import wait

# Both live in /usr/sbin, which is on no ordinary user's PATH.
CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"
LPADMIN = shutil.which("lpadmin") or "/usr/sbin/lpadmin"
SOCKET_BACKEND = "/usr/lib/cups/backend/socket"
# A queue that typesets text into pages: cups-filters' generic PDF printer, whose jobs arrive as
# PDF, so that their pages can be counted.
TEXT_MODEL = "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"

CUPSD_CONF = """Listen 127.0.0.1:{port}
Browsing No
WebInterface No
DefaultAuthType None
LogLevel info
PreserveJobFiles Yes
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
RequestRoot {dir}/spool
TempDir {dir}/spool/tmp
CacheDir {dir}/cache
StateDir {dir}/state
Printcap {dir}/printcap
ErrorLog {dir}/log/error_log
AccessLog {dir}/log/access_log
PageLog {dir}/log/page_log
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Listener:
    """A printer's port on loopback, as a `socket://` device reaches it: the bytes of each
    connection, in the order they came."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen()
        self.socket.settimeout(0.1)
        self.port = self.socket.getsockname()[1]
        self.jobs, self.lock, self.closing = [], threading.Lock(), False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.closing:
            try:
                connection, _ = self.socket.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(60)
                data = bytearray()
                while chunk := connection.recv(65536):
                    data += chunk
            with self.lock:
                self.jobs.append(bytes(data))

    def received(self):
        with self.lock:
            return list(self.jobs)

    def close(self):
        self.closing = True
        self.thread.join()
        self.socket.close()


class PrivateCups:
    """A cupsd of its own, ended by its process id when closed."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="duelsort-cups-")
        # The filters and backends of a cupsd started as root run as the lp user, who must reach
        # the spooled files and the queues' descriptions in here.
        os.chmod(self.dir, 0o755)
        self.process, self.listeners = None, []
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        if not os.path.exists(CUPSD):
            raise unittest.SkipTest("cupsd is not installed (tools/install-deps test installs it)")
        for sub in ("root", "spool/tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(self.dir, sub))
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

    def add_queue(self, name, model=None):
        """A queue whose device is a new listener, returned: raw (jobs passed on as they are)
        without `model`, else typeset by that printer model's filters."""
        if not os.access(SOCKET_BACKEND, os.X_OK):
            raise AssertionError(f"{SOCKET_BACKEND} is missing: tools/install-deps test installs "
                                 "cups, which has it")
        listener = Listener()
        self.listeners.append(listener)
        command = [LPADMIN, "-p", name, "-E", "-v", f"socket://127.0.0.1:{listener.port}"]
        done = subprocess.run(command + (["-m", model] if model else []), env=self.env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"lpadmin could not add {name}: {done.stderr.strip()}")
        return listener

    def completed(self, queue):
        """The jobs of `queue` that have completed."""
        out = subprocess.run(["lpstat", "-W", "completed", "-o", queue], env=self.env,
                             capture_output=True, text=True).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def spooled(self, queue):
        """What the queue's last job was given: the spooled file that lp sent the scheduler."""
        job = self.completed(queue)[0].rsplit("-", 1)[1]
        with open(os.path.join(self.dir, "spool", f"d{int(job):05d}-001"), "rb") as f:
            return f.read()

    def delivered(self, queue, listener):
        """What the queue's one job sent its printer, once the job has completed."""
        wait(lambda: self.completed(queue), lambda: f"no job of {queue} completed; log:\n" +
             self._log_tail(), timeout=60)
        jobs = listener.received()
        if len(jobs) != 1:
            raise AssertionError(f"{queue}'s printer took {len(jobs)} connections, not one")
        return jobs[0]

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for listener in self.listeners:
            listener.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def pdf_lines(document):
    """The number of lines of text on each page of a PDF document: the heights its words stand
    at, as poppler places them."""
    out = subprocess.run(["pdftotext", "-bbox", "-", "-"], input=document, capture_output=True,
                         check=True).stdout.decode(errors="replace")
    return [len(set(re.findall(r'<word xMin="[0-9.]+" yMin="([0-9.]+)"', page)))
            for page in out.split("<page ")[1:]]


def pdf_pages(document):
    """The number of pages of a PDF document, as poppler (a dependency of cups) reads it."""
    out = subprocess.run(["pdfinfo", "-"], input=document, capture_output=True, check=True)
    for line in out.stdout.decode(errors="replace").splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise AssertionError("pdfinfo gave no page count: " + out.stdout.decode(errors="replace"))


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

    def test_a_raw_queue_delivers_the_report_and_a_text_queue_prints_its_pages(self):
        # 60 items: two pages, each ended by its form feed; one item holds code page 437 bytes.
        items = ["Caf\x82 cr\x8ame"] + [f"Item {k:02d}" for k in range(1, 60)]
        tallies = [len(items) - 1 - k for k in range(len(items))]
        listing = [rs.listing_line(t, i).encode("latin-1") + b"\r\n"
                   for t, i in zip(tallies, items)]

        with self.subTest("a raw queue: the bytes as they are"):
            printer = self.cups.add_queue("dsraw")
            before = rs.today()
            s = self.print_report("|lp -d dsraw -o raw", items)
            after = rs.today()
            delivered = self.cups.delivered("dsraw", printer)
            self.assertIn(delivered,
                          [rs.printed_report("PRINT.TXT", d, listing) for d in {before, after}])
            self.assertEqual(delivered.count(b"\x0c"), 2)
            rs.end_session(s)

        with self.subTest("a text queue through the README's UTF-8 recipe"):
            # The report's last CR LF, after its final form feed, would start a third page: the
            # recipe leaves it out.
            printer = self.cups.add_queue("dstext", TEXT_MODEL)
            s = self.print_report(
                "|iconv -f CP437 -t UTF-8 | head -c -2 | lp -d dstext -t DUELSORT", items)
            delivered = self.cups.delivered("dstext", printer)
            # The PDF comes wrapped in the printer's job language (PJL), which names the job.
            self.assertIn(b'@PJL JOB NAME = "DUELSORT"', delivered)
            self.assertIn(b"%PDF-", delivered)
            self.assertEqual(pdf_pages(delivered[delivered.index(b"%PDF-"):]), 2)
            rs.end_session(s)

    @unittest.skipIf(any(os.path.exists(d) for d in ("/dev/lp0", "/dev/usb/lp0")),
                     "this machine has a printer device, which LPT1 would use before lp")
    def test_the_default_destination_gets_utf8_and_prints_every_line_and_no_blank_sheet(self):
        printer = self.cups.add_queue("dsdesk", TEXT_MODEL)
        subprocess.run([LPADMIN, "-d", "dsdesk"], env=self.cups.env, check=True)
        # Code page 437's middle dot, degree sign and no-break space: a byte from 0xF8 up, which
        # a queue that reads UTF-8 would take for the start of a character and lose lines to.
        pc_items = ["WALL\xfaE", "20\xf8C", "no\xffbreak"] + [f"Item {k:02d}" for k in range(1, 58)]
        shown = ["WALL·E", "20°C", "no\u00a0break"] + pc_items[3:]
        tallies = [len(pc_items) - 1 - k for k in range(len(pc_items))]
        listing = [rs.listing_line(t, i).encode() + b"\r\n" for t, i in zip(tallies, shown)]
        s = self.print_report("", pc_items)
        delivered = self.cups.delivered("dsdesk", printer)
        sent = self.cups.spooled("dsdesk")
        rs.end_session(s)
        report = rs.printed_report("PRINT.TXT", rs.today(), listing)
        # The report in UTF-8, without the line end after its last form feed.
        self.assertEqual(sent, report[:-2])
        self.assertTrue(sent.endswith(b"  0      Item 57\r\n\x0c"), sent[-40:])
        document = delivered[delivered.index(b"%PDF-"):]
        self.assertEqual(pdf_pages(document), 2)
        # Every line on its page (the typeset font has no table back to the characters, so the
        # lines are counted): each page's header of three lines, then 49 and 11 items.
        self.assertEqual(pdf_lines(document), [3 + 49, 3 + 11])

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
