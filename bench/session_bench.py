#!/usr/bin/env python3
"""Figures of the ranking program on a pseudo-terminal of 80x25 (TERM=xterm-256color).

  pairs    40 varied items; one key per pair, the next key only once the next pair is on the
           screen (read back through a terminal emulator): bytes per pair screen, key-to-frame
           latency p50 and p99.
  session  200 items answered through standard input from a file (19,900 answers, then F and N),
           the screen on the pseudo-terminal, the journal off: wall time and peak resident memory.
  journal  the same session, alternately with the journal off (DUELSORT_JOURNAL=off) and kept
           in a directory DUELSORT_JOURNAL names (keys from a file leave the default journal
           alone; one write per answer and a sync a second), 11 runs each:
           median wall times and the journal's cost in per cent.
  orders   10, 50, 100 and 200 items, answered from a file by a seeded random user and by one who
           answers by a hidden order, in the full and the fewest order (DUELSORT_PAIRS=fewest):
           the answers each needed, wall time and bytes to the terminal. The answers come from
           build/bench/pair_count_bench, which also prints them next to n(n-1)/2 and
           ceil(log2(n!)).
  floor    the session's CPU time against its floor: the session is run once under strace, which
           records each write(2) to the terminal, and build/bench/frame_floor_bench writes the
           same frames to a pseudo-terminal and does nothing else; then 15 runs of each, in turn:
           median CPU times (user + system) and their ratio. Needs strace.

Every run keeps its state (the journal) in a scratch directory of its own.

Usage: bench/session_bench.py [--bin build/duelsort] [pairs|session|journal|orders|floor ...]
Needs the terminal emulator module pyte (Debian: python3-pyte).
"""

import argparse
import fcntl
import os
import pty
import random
import re
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

try:
    import pyte
except ImportError:  # Debian's module under a Python that does not look there
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

ROWS, COLUMNS = 25, 80
HERE = os.path.dirname(os.path.abspath(__file__))


class Terminal:
    """The program on a pseudo-terminal, with an emulator that keeps the screen it draws."""

    def __init__(self, binary, cwd, stdin_path=None, emulate=True, settings=None, arguments=()):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {k: v for k, v in os.environ.items()
               if k != "COLORTERM" and not k.startswith("DUELSORT_")}
        env.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   XDG_STATE_HOME=os.path.join(cwd, "state"))
        env.update(settings or {})
        stdin = open(stdin_path, "rb") if stdin_path else slave

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen([binary, *arguments], cwd=cwd, stdin=stdin, stdout=slave, stderr=slave,
                                     env=env, preexec_fn=take_terminal, close_fds=True)
        os.close(slave)
        if stdin_path:
            stdin.close()
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.total_bytes = 0
        self.emulate = emulate  # off: the bytes are only counted, so the reader never lags

    def read(self, timeout):
        """Feeds whatever arrives within `timeout` seconds to the emulator; returns its size."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return 0
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the program has ended and the pty is gone
            return -1
        if not data:
            return -1
        self.total_bytes += len(data)
        if self.emulate:
            self.stream.feed(data)
        return len(data)

    def wait_until(self, predicate, timeout=20.0):
        deadline = time.monotonic() + timeout
        while not predicate(self.screen.display):
            if time.monotonic() > deadline:
                raise RuntimeError("screen not reached:\n" + "\n".join(self.screen.display))
            if self.read(0.05) < 0:
                raise RuntimeError("program ended:\n" + "\n".join(self.screen.display))

    def send(self, data):
        os.write(self.master, data)

    def drain(self, quiet):
        """Reads until nothing has come for `quiet` seconds; returns the bytes read."""
        got = 0
        while True:
            n = self.read(quiet)
            if n <= 0:
                return got
            got += n

    def high_water_kb(self):
        """The program's peak resident size so far. The kernel's own figure for a reaped child
        would also count the forked copy of this Python process from before the exec."""
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def finish(self):
        """Reads until the program ends; returns (status, peak resident kB)."""
        peak = 0
        while True:
            peak = max(peak, self.high_water_kb())
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.cpu = usage.ru_utime + usage.ru_stime
                self.user, self.system = usage.ru_utime, usage.ru_stime
                break
            self.read(0.01)
        self.proc.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        while self.read(0) > 0:
            pass
        os.close(self.master)
        return self.proc.returncode, peak


def write_items(directory, items):
    with open(os.path.join(directory, "items.txt"), "wb") as f:
        for item in items:
            f.write(item.encode() + b"\r\n")


def pair_shown(item_a, item_b):
    def shown(rows):
        return (rows[17][14:14 + len(item_a)] == item_a and
                rows[19][14:14 + len(item_b)] == item_b and rows[19][14 + len(item_b):74].strip() == ""
                and rows[22].startswith("         Enter Choice:"))
    return shown


def bench_pairs(binary):
    rng = random.Random(40)
    words = "apple banana cherry date elder fig grape hazel iris juniper kiwi lemon mango".split()
    items = []
    while len(items) < 40:
        text = " ".join(rng.choice(words) for _ in range(12))[:rng.randint(5, 60)].strip()
        if len(text) >= 5 and text not in items:
            items.append(text)
    with tempfile.TemporaryDirectory() as cwd:
        write_items(cwd, items)
        term = Terminal(binary, cwd)
        term.wait_until(lambda rows: "Enter Data File Name:" in rows[14])
        term.send(b"items.txt\r")
        term.wait_until(pair_shown(items[0], items[1]))
        term.drain(0.05)
        pairs = [(i, j) for i in range(40) for j in range(i + 1, 40)]
        sizes, latencies = [], []
        for (i, j), following in zip(pairs, pairs[1:]):
            shown = pair_shown(items[following[0]], items[following[1]])
            before = term.total_bytes
            started = time.perf_counter()
            term.send(rng.choice([b"a", b"b"]))
            while not shown(term.screen.display):
                if term.read(5.0) <= 0:
                    raise RuntimeError("no frame after a key")
            latencies.append(time.perf_counter() - started)
            term.drain(0.003)  # anything still on its way belongs to this screen
            sizes.append(term.total_bytes - before)
        term.send(b"a")
        term.wait_until(lambda rows: "Do you want the results to [S]creen" in rows[14])
        term.send(b"n")  # ignored by the menu
        term.send(b"f")
        term.wait_until(lambda rows: "Do you want another output?" in rows[14])
        term.send(b"n")
        status, _ = term.finish()
    latencies.sort()
    q = statistics.quantiles(latencies, n=100)
    print(f"pairs: {len(sizes)} pair screens, {statistics.mean(sizes):.1f} bytes per pair screen "
          f"(min {min(sizes)}, max {max(sizes)}); key-to-frame latency p50 "
          f"{statistics.median(latencies) * 1000:.2f} ms, p99 {q[98] * 1000:.2f} ms; exit {status}")


OFF = {"DUELSORT_JOURNAL": "off"}


def session_once(binary, settings=None, count=200, answers=None, wrapper=()):
    """One session of `count` items from a key file, with `answers` (A and B) or else a seeded
    random answer to each of the full order's pairs: (wall s, peak kB, terminal bytes, report,
    status, the program's CPU time in s). `wrapper`: a command the program is started under."""
    rng = random.Random(200)
    items = [f"item {k:03d} " + "x" * rng.randint(0, 50) for k in range(1, 201)][:count]
    if answers is None:
        answers = bytes(rng.choice(b"ab") for _ in range(count * (count - 1) // 2))
    with tempfile.TemporaryDirectory() as cwd:
        write_items(cwd, items)
        keys = os.path.join(cwd, "keys")
        with open(keys, "wb") as f:
            f.write(b"items.txt\r" + answers + b"fn")
        # Keys from a file: the default journal is left alone, so it is named as a directory.
        kept = os.path.join(cwd, "journals")
        os.mkdir(kept, 0o700)
        settings = dict({"DUELSORT_JOURNAL": kept}, **(settings or {}))
        started = time.perf_counter()
        command, arguments = (wrapper[0], (*wrapper[1:], binary)) if wrapper else (binary, ())
        term = Terminal(command, cwd, stdin_path=keys, emulate=False, settings=settings,
                        arguments=arguments)
        status, peak_kb = term.finish()
        wall = time.perf_counter() - started
        if os.listdir(kept):
            raise RuntimeError("the journal was not removed at the normal end")
        with open(os.path.join(cwd, "DUELSORT.DAT"), "rb") as f:
            report = f.read()
    session_once.last_split = term.user, term.system
    return wall, peak_kb, term.total_bytes, report, status, term.cpu


PAUSE = 1.0  # " DUELSORT.DAT created " is held for one second by design


def bench_session(binary):
    wall, peak_kb, total_bytes, report, status, _ = session_once(binary, OFF)
    lines = report.split(b"\r\n")
    tally_sum = sum(int(line[:3]) for line in lines[2:-1])
    print(f"session: 200 items, 19900 answers, no journal: wall {wall:.3f} s ({wall - PAUSE:.3f} s "
          f"without "
          f"the one-second pause after F), peak resident "
          f"{peak_kb / 1024:.1f} MB, {total_bytes} bytes to the terminal "
          f"({total_bytes / 19900:.1f} per pair), report of "
          f"{len(lines) - 3} items, tallies sum {tally_sum}; exit {status}")


def bench_journal(binary, runs=11):
    plain, journalled = [], []
    cpu = {False: [], True: []}
    reports = set()
    for _ in range(runs):  # alternately, so that a busy moment of the machine hits both
        for journal, walls in ((False, plain), (True, journalled)):
            wall, _, _, report, status, seconds = session_once(binary, None if journal else OFF)
            if status != 0:
                raise RuntimeError(f"exit {status}")
            walls.append(wall - PAUSE)
            cpu[journal].append(seconds)
            reports.add(report)
    if len(reports) != 1:
        raise RuntimeError("the journal changed the report")
    without, with_journal = statistics.median(plain), statistics.median(journalled)
    print(f"journal: 200 items, 19900 answers, {runs} runs each, without the one-second pause: "
          f"median {without:.3f} s with DUELSORT_JOURNAL=off, {with_journal:.3f} s with the "
          f"journal in a directory of journals "
          f"({(with_journal / without - 1) * 100:+.1f}%); "
          f"ranges {min(plain):.3f}-{max(plain):.3f} s and "
          f"{min(journalled):.3f}-{max(journalled):.3f} s; the program's CPU time (user + "
          f"system) {statistics.median(cpu[False]):.3f} s and {statistics.median(cpu[True]):.3f} s")


def ranking_of(report):
    """The report's listing lines (tally and item), in order."""
    return report.split(b"\r\n")[2:-1]


def bench_orders(binary):
    counter = os.path.join(os.path.dirname(binary), "bench", "pair_count_bench")
    print(subprocess.run([counter], check=True, capture_output=True, text=True).stdout, end="")
    print(f"{'n':>5} {'user':>7} {'order':>7} {'answers':>8} {'wall s':>8} {'bytes':>9} "
          f"{'per answer':>10}")
    for n in (10, 50, 100, 200):
        for user in ("random", "hidden"):
            reports = {}
            for order in ("full", "fewest"):
                answers = subprocess.run([counter, order, str(n), user, "2024"], check=True,
                                         capture_output=True).stdout
                wall, _, total_bytes, report, status, _ = session_once(
                    binary, {"DUELSORT_PAIRS": order}, n, answers.lower())
                if status != 0:
                    raise RuntimeError(f"exit {status}")
                reports[order] = ranking_of(report)
                print(f"{n:5d} {user:>7} {order:>7} {len(answers):8d} {wall - PAUSE:8.3f} "
                      f"{total_bytes:9d} {total_bytes / len(answers):10.1f}")
            # A hidden order is ranked exactly by both: one point apart from n-1 down to 0.
            tallies = [int(line[:3]) for line in reports["fewest"]]
            if tallies != list(range(n - 1, -1, -1)):
                raise RuntimeError("the fewest order's tallies are not n-1 down to 0")
            if user == "hidden" and reports["full"] != reports["fewest"]:
                raise RuntimeError("the orders ranked a hidden order differently")


# strace -y -xx: write(FD<PATH>, "BYTES", SIZE) = WRITTEN, the path and the bytes as \x escapes.
WRITE = re.compile(r'write\((\d+)<((?:\\x[0-9a-f]{2})*)>, "((?:\\x[0-9a-f]{2})*)", (\d+)\)\s*= (\d+)$')


def unhex(escaped):
    return bytes.fromhex(escaped.replace("\\x", ""))


def record_frames(binary, path):
    """Runs the session under strace and keeps each write(2) to the terminal in `path` (a 4-byte
    little-endian length, then the bytes); returns (frames, bytes)."""
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "writes")
        _, _, total_bytes, _, status, _ = session_once(
            binary, OFF, wrapper=("strace", "-o", log, "-y", "-xx", "-s", "1000000",
                                  "-e", "trace=write"))
        if status != 0:
            raise RuntimeError(f"exit {status}")
        frames = []
        with open(log) as f:
            for line in f:
                m = WRITE.match(line.strip())
                if m and unhex(m.group(2)).startswith(b"/dev/pts/"):
                    frames.append(unhex(m.group(3))[:int(m.group(5))])
    with open(path, "wb") as f:
        for frame in frames:
            f.write(struct.pack("<I", len(frame)) + frame)
    recorded = sum(map(len, frames))
    if recorded != total_bytes:
        raise RuntimeError(f"recorded {recorded} bytes of the {total_bytes} the terminal got")
    return len(frames), recorded


def floor_once(floor, frames_path):
    with tempfile.TemporaryDirectory() as cwd:
        term = Terminal(floor, cwd, emulate=False, arguments=(frames_path,))
        status, _ = term.finish()
        if status != 0:
            raise RuntimeError(f"frame_floor_bench: exit {status}")
        floor_once.last_split = term.user, term.system
        return term.total_bytes, term.cpu


def bench_floor(binary, runs=15):
    floor = os.path.join(os.path.dirname(binary), "bench", "frame_floor_bench")
    with tempfile.TemporaryDirectory() as scratch:
        frames_path = os.path.join(scratch, "frames")
        frames, total_bytes = record_frames(binary, frames_path)
        session_cpu, floor_cpu, ratios, splits = [], [], [], {"session": [], "floor": []}
        for _ in range(runs):  # in turn, so that a busy moment of the machine hits both
            _, _, session_bytes, _, status, seconds = session_once(binary, OFF)
            splits["session"].append(session_once.last_split)
            floor_bytes, floor_seconds = floor_once(floor, frames_path)
            splits["floor"].append(floor_once.last_split)
            if status != 0 or session_bytes != total_bytes or floor_bytes != total_bytes:
                raise RuntimeError("a run wrote other bytes than the recorded session")
            session_cpu.append(seconds)
            floor_cpu.append(floor_seconds)
            ratios.append(seconds / max(floor_seconds, 1e-6))

    def split(name):
        return (f"user {statistics.median(u for u, _ in splits[name]):.3f} s, system "
                f"{statistics.median(s for _, s in splits[name]):.3f} s")

    print(f"floor: the 200-item session's {frames} frames, {total_bytes} bytes, {runs} runs each: "
          f"the program's CPU time (user + system) median {statistics.median(session_cpu):.3f} s "
          f"(range {min(session_cpu):.3f}-{max(session_cpu):.3f}), the same frames written by "
          f"frame_floor_bench {statistics.median(floor_cpu):.3f} s "
          f"({min(floor_cpu):.3f}-{max(floor_cpu):.3f}); ratio, run by run, median "
          f"{statistics.median(ratios):.2f}; medians of the parts: the program {split('session')}, "
          f"the floor {split('floor')}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build", "duelsort"))
    parser.add_argument("which", nargs="*",
                        default=["pairs", "session", "journal", "orders", "floor"])
    args = parser.parse_args()
    binary = os.path.abspath(args.bin)
    for name in args.which:
        {"pairs": bench_pairs, "session": bench_session, "journal": bench_journal,
         "orders": bench_orders, "floor": bench_floor}[name](binary)


if __name__ == "__main__":
    main()
