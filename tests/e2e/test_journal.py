"""The answer journal seen from outside: kept by default, one file per list in the state
directory, or in the one file or the directory DUELSORT_JOURNAL names. A run cut short loses no
answers, the next run replays them, the normal end removes the file, another list's file is kept
aside, a journal that cannot be used changes no screen, and DUELSORT_JOURNAL=off keeps none."""

import os
import random
import re
import shlex
import shutil
import signal
import stat
import subprocess
import time
import unittest

import ranking_support as rs
from harness import BIN, Session, scratch_directory, wait

ITEMS = [f"Choice {name}" for name in "Alder Birch Cedar Dogwood Elm Fir Ginkgo Hazel Ivy "
         "Juniper Kapok Larch".split()]
PAIRS = [(i, j) for i in range(len(ITEMS)) for j in range(i + 1, len(ITEMS))]
ANSWERS = "".join(random.Random(12).choice("AB") for _ in PAIRS)
CUT = 25  # answers given before the run is cut short


def list_hash(items):
    """FNV-1a of 64 bits over each item's bytes followed by a CR."""
    h = 0xcbf29ce484222325
    for byte in b"".join(item.encode("latin-1") + b"\r" for item in items):
        h = ((h ^ byte) * 0x100000001b3) % 2 ** 64
    return h


# Runs the program with SIGHUP held back, so that a hang-up of its terminal shows to it first as
# the end of its input, and outlives the hang-up to write the program's status to the file that
# DUELSORT_STATUS names.
HANG_UP_AS_END_OF_INPUT = """#!/usr/bin/env python3
import os, signal, sys
signal.signal(signal.SIGHUP, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP])
    os.execv(sys.argv[1], sys.argv[1:])
status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
with open(os.environ["DUELSORT_STATUS"], "w") as f:
    f.write(str(status))
"""

HEADER = f"DUELSORT journal 1 {len(ITEMS)} {list_hash(ITEMS):016x}\n".encode()
OTHER_ITEMS = [f"Stone {name}" for name in "Agate Basalt Chalk Diorite Flint Gneiss".split()]
OTHER_PAIRS = [(i, j) for i in range(len(OTHER_ITEMS)) for j in range(i + 1, len(OTHER_ITEMS))]
OTHER_HEADER = f"DUELSORT journal 1 {len(OTHER_ITEMS)} {list_hash(OTHER_ITEMS):016x}\n".encode()


def pair_shown(k, items=ITEMS, pairs=PAIRS):
    """The k-th pair (0-based) stands on rows 18 and 20, waiting for its answer."""
    a, b = (items[n] for n in pairs[k])

    def shown(rows):
        return (rows[17][14:14 + len(a)] == a and rows[19][14:14 + len(b)] == b
                and rows[19][14 + len(b):74].strip() == "" and "Enter Choice:" in rows[22])
    return shown


def matched(path):
    """A journal's bytes as a run matches them: the first line without what it tells people."""
    return re.sub(rb" -- [^\n]*", b"", read(path), count=1)


def answers_of(journal):
    """The answers after a journal's first line."""
    return journal.split(b"\n", 1)[1]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class JournalTest(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-journal-")
        rs.write_list(self.work, "trees.txt", ITEMS)
        self.journal = os.path.join(self.work, "answers.jnl")
        # The state directory that every session of a test shares, as one user's runs do.
        self.state = os.path.join(self.work, "state")
        self.default = os.path.join(self.state, "duelsort", f"{list_hash(ITEMS):016x}.journal")

    def session(self, journal=None, **options):
        env = {"XDG_STATE_HOME": self.state}
        env.update(options.pop("env", {}))
        if journal is not None:
            env["DUELSORT_JOURNAL"] = journal
        return Session(cwd=self.work, env=env, **options)

    def finish_with_file_report(self, s):
        """From the menu: F, then N at the another-output question; returns the report."""
        rs.wait_for_menu(s)
        s.type("f")
        s.wait_for(rs.ANOTHER)
        rs.end_session(s)
        return rs.report_lines(self.work)

    def reference_report(self):
        """The report of one uninterrupted run with the same answers, without a journal."""
        with self.session("off") as s:
            rs.start_list(s, "trees.txt")
            s.type(ANSWERS)
            report = self.finish_with_file_report(s)
        os.remove(os.path.join(self.work, "DUELSORT.DAT"))
        return report

    def test_a_run_cut_short_is_replayed_and_the_normal_end_removes_the_journal(self):
        reference = self.reference_report()
        for place, setting, journal, sig in (
                ("no setting", None, self.default, signal.SIGHUP),
                ("no setting", "", self.default, signal.SIGKILL),
                ("a file", self.journal, self.journal, signal.SIGHUP),
                ("a file", self.journal, self.journal, signal.SIGKILL)):
            with self.subTest(place, signal=signal.Signals(sig).name):
                with self.session(setting) as s:
                    rs.start_list(s, "trees.txt")
                    s.wait_until(pair_shown(0), "the first pair")
                    s.type(ANSWERS[:CUT])
                    answered = s.wait_until(pair_shown(CUT), "the first pair not answered")
                    self.assertEqual(matched(journal), HEADER + ANSWERS[:CUT].encode())
                    os.kill(s.pid(), sig)
                    self.assertEqual(s.wait_exit(), 128 + sig)
                self.assertEqual(matched(journal), HEADER + ANSWERS[:CUT].encode())
                if journal == self.default:
                    self.assertEqual(mode(os.path.dirname(journal)), 0o700)
                    self.assertEqual(mode(self.state), 0o700, "made with its parents")
                    self.assertEqual(mode(journal), 0o600)
                with self.session(setting) as s:
                    rs.start_list(s, "trees.txt")
                    # The answered pairs pass by; the program waits at the first one not answered,
                    # on the screen that answering them by hand left.
                    replayed = s.wait_until(pair_shown(CUT), "the first pair not answered")
                    self.assertEqual(replayed[:24], answered[:24])
                    self.assertIn(f"Going on after {CUT} kept answers", replayed[24])
                    self.assertEqual(matched(journal), HEADER + ANSWERS[:CUT].encode(),
                                     "replayed answers are not written again")
                    s.type(ANSWERS[CUT:])
                    rs.wait_for_menu(s)
                    self.assertEqual(matched(journal), HEADER + ANSWERS.encode())
                    self.assertEqual(self.finish_with_file_report(s), reference)
                self.assertFalse(os.path.exists(journal), "removed at the normal end")
                self.assertFalse(os.path.exists(journal + ".old"))
                self.assertEqual(sorted(os.listdir(self.work)), ["DUELSORT.DAT", "state",
                                                                 "trees.txt"])
                os.remove(os.path.join(self.work, "DUELSORT.DAT"))

    def cut_short(self, name, items, pairs, answers, setting=None, replayed=0):
        """A run of the list `name` killed after `answers`, the first `replayed` of them from
        its journal."""
        with self.session(setting) as s:
            rs.start_list(s, name)
            s.wait_until(pair_shown(replayed, items, pairs), "the first pair not replayed")
            s.type(answers[replayed:])
            s.wait_until(pair_shown(len(answers), items, pairs), "the first pair not answered")
            os.kill(s.pid(), signal.SIGKILL)
            s.wait_exit()

    def resumes(self, name, items, pairs, answered, setting=None):
        """A run of the list `name` replays `answered` answers, then goes on to the menu."""
        with self.session(setting) as s:
            rs.start_list(s, name)
            s.wait_until(pair_shown(answered, items, pairs), f"{name}'s first pair not answered")
            s.type("a" * (len(pairs) - answered))
            self.finish_with_file_report(s)

    def test_two_lists_ranked_in_turns_keep_both(self):
        began = time.strftime("%Y-%m-%d %H:%M:%S")
        rs.write_list(self.work, "stones.txt", OTHER_ITEMS)
        self.cut_short("trees.txt", ITEMS, PAIRS, ANSWERS[:7])
        self.cut_short("stones.txt", OTHER_ITEMS, OTHER_PAIRS, "BBAB")
        self.cut_short("trees.txt", ITEMS, PAIRS, ANSWERS[:12], replayed=7)
        kept = os.path.join(self.state, "duelsort")
        stones = os.path.join(kept, f"{list_hash(OTHER_ITEMS):016x}.journal")
        self.assertEqual(sorted(os.listdir(kept)), sorted(map(os.path.basename,
                                                              [self.default, stones])))
        self.assertEqual(matched(self.default), HEADER + ANSWERS[:12].encode())
        self.assertEqual(matched(stones), OTHER_HEADER + b"BBAB")
        # The first lines tell the journals apart: each list's path and when its journal began.
        lines = subprocess.run(["head", "-qn1", self.default, stones], capture_output=True,
                               check=True).stdout.decode().splitlines()
        here = os.path.realpath(self.work)
        for line, name, header in ((lines[0], "trees.txt", HEADER), (lines[1], "stones.txt",
                                                                      OTHER_HEADER)):
            want = f"{header.decode().rstrip()} -- {here}/{name}, begun "
            self.assertEqual(line[:len(want)], want)
            self.assertTrue(began <= line[len(want):] <= time.strftime("%Y-%m-%d %H:%M:%S"), line)
        self.resumes("stones.txt", OTHER_ITEMS, OTHER_PAIRS, 4)
        self.resumes("trees.txt", ITEMS, PAIRS, 12)
        self.assertEqual(os.listdir(kept), [], "each removed at its own normal end")

    def test_a_directory_setting_keeps_one_file_a_list_there(self):
        directory = os.path.join(self.work, "journals")
        os.mkdir(directory, 0o755)
        self.cut_short("trees.txt", ITEMS, PAIRS, ANSWERS[:3], setting=directory)
        kept = os.path.join(directory, os.path.basename(self.default))
        self.assertEqual(os.listdir(directory), [os.path.basename(kept)])
        self.assertEqual(matched(kept), HEADER + ANSWERS[:3].encode())
        self.assertEqual(mode(kept), 0o600)
        self.assertEqual(mode(directory), 0o755, "a directory the user names stays as it is")
        self.assertFalse(os.path.exists(self.state), "nothing in the state directory")
        self.resumes("trees.txt", ITEMS, PAIRS, 3, setting=directory)
        self.assertEqual(os.listdir(directory), [])

    def test_a_hang_up_seen_as_the_end_of_input_ends_as_sighup_with_every_answer_kept(self):
        status = os.path.join(self.work, "status")
        env = {"DUELSORT_JOURNAL": self.journal, "DUELSORT_STATUS": status}
        with rs.wrapped_session(self.work, HANG_UP_AS_END_OF_INPUT, env) as s:
            rs.start_list(s, "trees.txt")
            s.wait_until(pair_shown(0), "the first pair")
            s.type(ANSWERS[:CUT])
            s.wait_until(pair_shown(CUT), "the pair after the answers")
            s._tmux("kill-server")  # the terminal hangs up
            wait(lambda: os.path.exists(status) and read(status), "no status was written")
        self.assertEqual(int(read(status)), -signal.SIGHUP)
        self.assertEqual(matched(self.journal), HEADER + ANSWERS[:CUT].encode())

    def test_an_untrapped_error_at_the_menu_keeps_the_journal_for_the_next_run(self):
        reference = self.reference_report()
        absent = {"DUELSORT_LPT1": os.path.join(self.work, "no-such-dir", "lp")}
        with self.session(self.journal, env=absent) as s:
            rs.start_list(s, "trees.txt")
            s.type(ANSWERS)
            rs.wait_for_menu(s)
            s.type("p")
            s.wait_for("Untrapped Error:  68")
            rs.wait_end(s)
        self.assertEqual(matched(self.journal), HEADER + ANSWERS.encode())
        with self.session(self.journal) as s:
            rs.start_list(s, "trees.txt")
            # Every pair is answered from the journal: straight through to the menu.
            self.assertEqual(self.finish_with_file_report(s), reference)
        self.assertFalse(os.path.exists(self.journal))

    def test_anything_else_in_the_file_becomes_file_old(self):
        other = f"DUELSORT journal 1 3 {list_hash(ITEMS[:3]):016x}\nABA".encode()
        for what, before in (("another list's journal", other),
                             ("a garbled file", b"\x00\xffnot a journal\r\n"),
                             ("this list's journal with a line end added", HEADER + b"AB\n")):
            with self.subTest(what):
                with open(self.journal, "wb") as f:
                    f.write(before)
                with open(self.journal + ".old", "wb") as f:
                    f.write(b"an older one")
                with self.session(self.journal) as s:
                    rs.start_list(s, "trees.txt")
                    s.wait_until(pair_shown(0), "the first pair: nothing replayed")
                    self.assertEqual(read(self.journal + ".old"), before)
                    self.assertEqual(matched(self.journal), HEADER)
                    s.type(ANSWERS[:2])
                    s.wait_until(pair_shown(2), "the third pair")
                    self.assertEqual(matched(self.journal), HEADER + ANSWERS[:2].encode())

    def test_a_second_run_on_the_same_journal_leaves_it_to_the_first(self):
        errors = os.path.join(self.work, "errors")
        with self.session(self.journal) as first, \
                self.session(self.journal, stderr=errors) as second:
            rs.start_list(first, "trees.txt")
            first.type(ANSWERS[:5])
            first.wait_until(pair_shown(5), "the first run's sixth pair")
            rs.start_list(second, "trees.txt")
            # Nothing of the first run's is replayed, and nothing of the second's is kept.
            second.wait_until(pair_shown(0), "the second run's first pair")
            second.type("BBB")
            second.wait_until(pair_shown(3), "the second run's fourth pair")
            first.type(ANSWERS[5:8])
            first.wait_until(pair_shown(8), "the first run's ninth pair")
            self.assertEqual(matched(self.journal), HEADER + ANSWERS[:8].encode())
            # Its normal end does not remove the journal of the run that holds it.
            second.type("B" * (len(PAIRS) - 3))
            rs.wait_for_menu(second)
            second.type("f")
            rs.end_session(second)
            self.assertEqual(matched(self.journal), HEADER + ANSWERS[:8].encode())
            lines = read(errors).decode().splitlines()
            self.assertEqual(lines, ["duelsort: the answer journal is off for this run: "
                                     f"{self.journal} is in use by another run"])
            first.type(ANSWERS[8:])
            self.assertEqual(self.finish_with_file_report(first), self.reference_report())
        self.assertFalse(os.path.exists(self.journal))

    def test_a_journal_that_the_report_wrote_over_stays_at_the_normal_end(self):
        journal = os.path.join(self.work, "DUELSORT.DAT")
        errors = os.path.join(self.work, "errors")
        with self.session(journal, stderr=errors) as s:
            rs.start_list(s, "trees.txt")
            s.type(ANSWERS)
            rs.wait_for_menu(s)
            s.type("f")
            rs.end_session(s)
        self.assertIn(b"Choice Alder", read(journal), "the output is not removed with it")
        self.assertEqual(read(errors).decode().splitlines(), [
            f"duelsort: the answer journal {journal} was not removed: "
            "something else was written to it"])

    def test_the_normal_end_removes_only_the_file_it_holds(self):
        # The journal's name is taken by another run after the user removed the first run's file.
        with self.session(self.journal) as first:
            rs.start_list(first, "trees.txt")
            first.type(ANSWERS[:4])
            first.wait_until(pair_shown(4), "the first run's fifth pair")
            os.remove(self.journal)
            with self.session(self.journal) as second:
                rs.start_list(second, "trees.txt")
                second.type("BBB")
                second.wait_until(pair_shown(3), "the second run's fourth pair")
                theirs = read(self.journal)
                self.assertEqual(answers_of(theirs), b"BBB")
                first.type(ANSWERS[4:])
                rs.wait_for_menu(first)
                first.type("f")
                rs.end_session(first)
                self.assertEqual(read(self.journal), theirs, "the other run's journal stays")
                second.type("A")
                second.wait_until(pair_shown(4), "the second run's fifth pair")
                self.assertEqual(answers_of(read(self.journal)), b"BBBA", "and is still written")

    def test_a_report_as_long_as_the_journal_it_wrote_over_is_never_removed(self):
        # 30 items of four characters: the report is a few bytes longer than the journal of all
        # their pairs, which extra answers (not replayed) make up.
        items = [f"W{k:03d}" for k in range(30)]
        rs.write_list(self.work, "words.txt", items)
        report_size = len(b"DUELSORT from WORDS.TXT\r\n\r\n") + 30 * len(rs.listing_line(0, "W000") + "\r\n")
        header = f"DUELSORT journal 1 30 {list_hash(items):016x}\n".encode()
        for name in ("DUELSORT.DAT", "duelsort.dat"):
            with self.subTest(name):
                journal = os.path.join(self.work, name)
                with open(journal, "wb") as f:
                    f.write(header + b"A" * (report_size - len(header)))
                errors = os.path.join(self.work, "errors")
                with self.session(name, stderr=errors) as s:
                    rs.start_list(s, "words.txt")
                    rs.wait_for_menu(s)  # every pair answered from the journal
                    s.type("f")
                    rs.end_session(s)
                report = read(journal)
                self.assertEqual(len(report), report_size)
                self.assertTrue(report.startswith(b"DUELSORT from WORDS.TXT\r\n"), report[:40])
                self.assertEqual(read(errors).decode().splitlines(), [
                    f"duelsort: the answer journal {name} was not removed: "
                    "something else was written to it"])
                os.remove(journal)

    def test_a_journal_setting_that_is_a_link_leaves_the_link_as_it_is(self):
        target = os.path.join(self.work, "kept", "answers")
        os.mkdir(os.path.dirname(target))
        link = os.path.join(self.work, "link")
        os.symlink(target, link)
        for what, before in (("missing", None), ("foreign", b"my notes\n"),
                             ("this list's", HEADER + ANSWERS[:3].encode())):
            with self.subTest(what):
                if before is not None:
                    with open(target, "wb") as f:
                        f.write(before)
                replayed = 3 if what == "this list's" else 0
                self.cut_short("trees.txt", ITEMS, PAIRS, ANSWERS[:5], setting=link,
                               replayed=replayed)
                self.assertEqual(os.readlink(link), target)
                self.assertEqual(answers_of(read(target)), ANSWERS[:5].encode())
                if what == "foreign":
                    self.assertEqual(read(target + ".old"), before, "beside the file it leads to")
                self.assertFalse(os.path.lexists(link + ".old"))
                self.resumes("trees.txt", ITEMS, PAIRS, 5, setting=link)
                self.assertEqual(os.readlink(link), target)
                self.assertFalse(os.path.exists(target), "the journal the link leads to goes")
        # A link to the program's own standard error, a file here, is not the journal. (Not
        # /dev/stderr: a program with the fault renames the system's link.)
        errors = os.path.join(self.work, "errors")
        with self.session("/proc/self/fd/2", stderr=errors) as s:
            rs.start_list(s, "trees.txt")
            s.type(ANSWERS)
            rs.wait_for_menu(s)
            s.type("f")
            rs.end_session(s)
        self.assertEqual(read(errors).decode().splitlines(), [
            "duelsort: the answer journal is off for this run: /proc/self/fd/2 "
            "is the program's standard error"])
        self.assertFalse(os.path.lexists(errors + ".old"))

    def test_a_journal_named_like_a_printers_file_is_refused(self):
        # (the journal's name, the printer's name for the same file), created by neither yet
        # or there already, with the journal named relative to the directory.
        for journal_name, printer_name, there in (("printed.txt", "printed.txt", False),
                                                  ("prn", os.path.join(self.work, "prn"), True)):
            with self.subTest(journal_name):
                printed = os.path.join(self.work, journal_name)
                if there:
                    open(printed, "wb").close()
                errors = os.path.join(self.work, "errors")
                with self.session(journal_name, env={"DUELSORT_LPT1": printer_name},
                                  stderr=errors) as s:
                    rs.start_list(s, "trees.txt")
                    s.type(ANSWERS)
                    rs.wait_for_menu(s)
                    s.type("p")
                    rs.end_session(s)
                pages = read(printed)
                self.assertTrue(pages.startswith(rs.page_header("TREES.TXT", rs.today())[:45]),
                                pages[:60])
                self.assertNotIn(b"DUELSORT journal", pages, "no answer lands on the paper")
                self.assertEqual(read(errors).decode().splitlines(), [
                    f"duelsort: the answer journal is off for this run: {journal_name} "
                    "is the file LPT1 prints to"])
                os.remove(printed)

    def screens(self, journal, stderr, env=None):
        """The screens of one session (first pair, menu, another output, end); its status."""
        shots = []
        with self.session(journal, stderr=stderr, env=env or {}) as s:
            rs.start_list(s, "trees.txt")
            shots.append(s.wait_until(pair_shown(0), "the first pair"))
            s.type(ANSWERS[:CUT])
            shots.append(s.wait_until(pair_shown(CUT), "the pair after the first answers"))
            s.type(ANSWERS[CUT:])
            shots.append(rs.wait_for_menu(s))
            s.type("f")
            shots.append(s.wait_for(rs.ANOTHER))
            s.type("n")
            status = s.wait_exit()
            shots.append(s.rows())
        return shots, status

    def test_a_journal_that_cannot_be_used_is_told_on_row_25_and_at_the_end(self):
        quiet = os.path.join(self.work, "quiet.err")
        expected, status = self.screens(None, quiet)
        self.assertEqual(status, 0)
        self.assertEqual(read(quiet), b"")
        listed = read(os.path.join(self.work, "trees.txt"))
        under_a_file = os.path.join(self.work, "trees.txt", "state")
        missing_home = os.path.join(self.work, "home")
        others_home = os.path.join(self.work, "nobody")
        os.mkdir(others_home)
        if os.geteuid() == 0:
            os.chown(others_home, 65534, -1)
        for what, journal, env, said in (
                ("in a missing directory", os.path.join(self.work, "missing", "answers.jnl"), {},
                 "missing/answers.jnl"),
                ("the list's own file", "trees.txt", {}, "trees.txt"),
                ("no HOME and no XDG_STATE_HOME", None, {"HOME": None, "XDG_STATE_HOME": None},
                 "no state directory: neither XDG_STATE_HOME nor HOME is set"),
                ("a state directory that cannot be made", None, {"XDG_STATE_HOME": under_a_file},
                 f"cannot make the directory {under_a_file}/duelsort: Not a directory"),
                ("a missing home", None, {"HOME": missing_home, "XDG_STATE_HOME": None},
                 f"no state directory: the home directory {missing_home} is missing"),
                ("a relative home", None, {"HOME": "home", "XDG_STATE_HOME": None},
                 "no state directory: HOME is not an absolute path"),
                ("another user's home (root under sudo)", None,
                 {"HOME": others_home, "XDG_STATE_HOME": None},
                 f"no state directory: the home directory {others_home} is another user's")):
            with self.subTest(what):
                if env.get("HOME") == others_home and os.geteuid() != 0:
                    continue  # only root can give a directory to another user
                errors = os.path.join(self.work, "errors")
                shots, status = self.screens(journal, errors, env)
                self.assertEqual(status, 0)
                # Row 25 of the pairs tells it; every other row and screen is as it was.
                for shot, want in zip(shots, expected):
                    self.assertEqual(shot[:24], want[:24])
                for pair in shots[:2]:
                    self.assertTrue(pair[24].startswith(" " * 9 + "Answers not kept: "), pair[24])
                self.assertEqual(shots[2:], expected[2:])
                lines = read(errors).decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(
                    "duelsort: the answer journal is off for this run: "), lines[0])
                self.assertIn(said, lines[0])
        self.assertFalse(os.path.exists(os.path.join(self.work, "missing")))
        self.assertFalse(os.path.exists(missing_home), "a home is never made")
        self.assertEqual(os.listdir(others_home), [], "nothing is made in another user's home")
        self.assertEqual(read(os.path.join(self.work, "trees.txt")), listed)
        self.assertFalse(os.path.exists(os.path.join(self.work, "trees.txt.old")))

    def test_a_disk_that_fills_up_turns_the_journal_off_and_the_run_goes_on(self):
        # 92 items: a journal of this list that fills the one page of a small disk of its own.
        items = [f"Entry {k:03d}" for k in range(1, 93)]
        pairs = [(i, j) for i in range(92) for j in range(i + 1, 92)]
        rs.write_list(self.work, "big.txt", items)
        header = f"DUELSORT journal 1 92 {list_hash(items):016x}\n".encode()
        given = 4096 - len(header)
        prepared = os.path.join(self.work, "prepared")
        with open(prepared, "wb") as f:
            f.write(header + b"A" * given)
        disk = os.path.join(self.work, "disk")
        os.mkdir(disk)
        mount = f"mount -t tmpfs -o size=4k tmpfs {shlex.quote(disk)}"
        if subprocess.run(["unshare", "-m", "sh", "-c", mount], capture_output=True).returncode:
            self.skipTest("no tmpfs of its own can be mounted here")
        journal = os.path.join(disk, "answers.jnl")
        errors = os.path.join(self.work, "errors")
        script = f"{mount} && cp {prepared} {journal} && exec {shlex.quote(BIN)}"
        with Session(program="unshare", args=["-m", "sh", "-c", script], cwd=self.work,
                     env={"DUELSORT_JOURNAL": journal}, stderr=errors) as s:
            rs.start_list(s, "big.txt")
            shown = lambda k: lambda rows: (rows[17][14:23] == items[pairs[k][0]] and
                                            rows[19][14:23] == items[pairs[k][1]])
            s.wait_until(shown(given), "the first pair after the replayed ones")
            s.type("b")  # the disk is full: this answer cannot be kept
            s.wait_until(shown(given + 1), "the next pair, as without a journal")
            s.type("b" * (len(pairs) - given - 1))
            report = self.finish_with_file_report(s)
        tallies = [0] * 92
        for k, (i, j) in enumerate(pairs):
            tallies[i if k < given else j] += 1
        ranked = sorted(range(92), key=lambda n: -tallies[n])
        self.assertEqual(report, b"".join(
            [b"DUELSORT from BIG.TXT\r\n\r\n"] +
            [rs.listing_line(tallies[n], items[n]).encode() + b"\r\n" for n in ranked]))
        lines = read(errors).decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(f"cannot write {journal}: No space left on device", lines[0])

    def test_a_journal_planted_where_others_could_write_is_not_replayed(self):
        reference = self.reference_report()
        kept = os.path.dirname(self.default)
        planted = HEADER + b"B" * len(PAIRS)  # straight to the menu with another's ranking
        nobody = 65534 if os.geteuid() == 0 else None
        for what, directory_mode, file_mode, owner, said in (
                ("a directory others may write", 0o777, 0o600, None,
                 f"{kept} may be written by group or others"),
                ("a journal others may write", 0o700, 0o666, None,
                 f"{self.default} may be written by group or others"),
                ("another user's journal", 0o700, 0o600, (nobody, None),
                 f"{self.default} is another user's"),
                ("another user's directory", 0o700, 0o600, (None, nobody),
                 f"{kept} is another user's")):
            with self.subTest(what):
                if owner and nobody is None:
                    self.skipTest("only root can give a file to another user")
                os.makedirs(kept, exist_ok=True)
                os.chmod(kept, directory_mode)
                with open(self.default, "wb") as f:
                    f.write(planted)
                os.chmod(self.default, file_mode)
                if owner and owner[0]:
                    os.chown(self.default, owner[0], -1)
                if owner and owner[1]:
                    os.chown(kept, owner[1], -1)
                errors = os.path.join(self.work, "errors")
                with self.session(stderr=errors) as s:
                    rs.start_list(s, "trees.txt")
                    s.wait_until(pair_shown(0), "the first pair: nothing replayed")
                    s.type(ANSWERS)
                    self.assertEqual(self.finish_with_file_report(s), reference)
                self.assertEqual(read(self.default), planted)
                self.assertEqual(os.listdir(kept), [os.path.basename(self.default)])
                self.assertEqual(read(errors).decode().splitlines(), [
                    f"duelsort: the answer journal is off for this run: {said}"])
                os.remove(os.path.join(self.work, "DUELSORT.DAT"))
                shutil.rmtree(kept)

    def test_a_script_after_an_interrupted_script_ranks_by_its_own_answers(self):
        reference = self.reference_report()
        directory = os.path.join(self.work, "journals")
        os.mkdir(directory)
        kept = os.path.join(directory, os.path.basename(self.default))
        for setting, left in ((None, None), (directory, kept)):
            with self.subTest(setting=setting):
                def script(keys):
                    env = dict(os.environ, XDG_STATE_HOME=self.state)
                    if setting:
                        env["DUELSORT_JOURNAL"] = setting
                    with open(os.path.join(self.work, "out"), "wb") as out:
                        return subprocess.run([BIN], input=b"trees.txt\r" + keys, stdout=out,
                                              stderr=subprocess.PIPE, cwd=self.work, env=env,
                                              start_new_session=True, timeout=60)
                script(ANSWERS[:30].encode())  # the keys run out at pair 31
                if left:
                    self.assertEqual(answers_of(read(left)), ANSWERS[:30].encode(),
                                     "a setting still keeps a script's answers")
                    os.remove(left)
                else:
                    self.assertFalse(os.path.exists(self.state), "nothing read or written")
                done = script(ANSWERS.encode() + b"fn")
                self.assertEqual(done.stderr, b"", "off as if by choice: nothing said")
                self.assertEqual(rs.report_lines(self.work), reference)
                os.remove(os.path.join(self.work, "DUELSORT.DAT"))

    def test_new_empties_the_lists_journal_and_then_keeps_answers(self):
        self.cut_short("trees.txt", ITEMS, PAIRS, ANSWERS[:CUT])
        fewest = self.default.replace(".journal", ".fewest.journal")
        with open(fewest, "wb") as f:
            f.write(b"the other order's, left as it is")
        os.symlink("nowhere", os.path.join(self.work, "new"))  # a file named new is not meant
        with self.session("new") as s:
            rs.start_list(s, "trees.txt")
            s.wait_until(pair_shown(0), "the first pair: nothing replayed")
            self.assertEqual(matched(self.default), HEADER)
            s.type("BBA")
            s.wait_until(pair_shown(3), "the fourth pair")
            os.kill(s.pid(), signal.SIGKILL)
            s.wait_exit()
        self.assertEqual(matched(self.default), HEADER + b"BBA")
        self.assertEqual(read(fewest), b"the other order's, left as it is")
        self.assertEqual(os.readlink(os.path.join(self.work, "new")), "nowhere")
        with self.session() as s:
            rs.start_list(s, "trees.txt")
            s.wait_until(pair_shown(3), "the first pair not answered after the new start")

    def test_off_reads_and_writes_nothing(self):
        os.makedirs(os.path.dirname(self.default))
        kept = HEADER + ANSWERS[:CUT].encode()
        with open(self.default, "wb") as f:
            f.write(kept)
        with self.session("off") as s:
            rs.start_list(s, "trees.txt")
            s.wait_until(pair_shown(0), "the first pair: nothing replayed")
            s.type(ANSWERS[:3])
            s.wait_until(pair_shown(3), "the fourth pair")
            self.assertEqual(read(self.default), kept)
            s.type(ANSWERS[3:])
            rs.wait_for_menu(s)
            s.type("f")
            rs.end_session(s)
        self.assertEqual(read(self.default), kept, "not removed at the normal end either")
        self.assertEqual(os.listdir(os.path.dirname(self.default)), [
            os.path.basename(self.default)])
        self.assertEqual(sorted(os.listdir(self.work)), ["DUELSORT.DAT", "state", "trees.txt"])


if __name__ == "__main__":
    unittest.main()
