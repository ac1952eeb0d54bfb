"""What row 25 tells of the answer journal at the pairs: a resumed run, answers that are not
being kept (a second run on the same journal, a directory that cannot be used, a disk that
fills during the run), and answers kept in the other order. Each notice stands from column 10 in
dark grey on black with its pair, and its erasure gives the row back as it was; a fresh run with
a working journal shows none. Undo's Backspace at the output menu, before any output, takes the
last answer back."""

import os
import shutil
import shlex
import signal
import subprocess
import tempfile
import unittest

import ranking_support as rs
from harness import Session

ITEMS = ["Oak", "Pine", "Rowan", "Spruce", "Teak", "Willow"]
PAIRS = [(i, j) for i in range(len(ITEMS)) for j in range(i + 1, len(ITEMS))]
NOTICE_LOOK = (8, 0)  # dark grey on black, as ANSI numbers
ERASED = (None, 0, False, False, False)  # a blank in 7 on 0, as tmux shows one
# The key labels that Ctrl-T at the list prompt puts on row 25.
KEY_LINE = "".join(str(k).ljust(8) for k in range(1, 10)) + "10".ljust(8)

# The program under a file size limit of 512 bytes, as a full disk stops a write.
SMALL_FILES = "#!/bin/sh\nulimit -f 1\nexec \"$@\"\n"


def at_pair(k, items=ITEMS, pairs=PAIRS):
    """The k-th pair (0-based) of the full order waits for its answer."""
    a, b = (items[n] for n in pairs[k])
    return lambda rows: (rows[17][14:74].rstrip() == a and rows[19][14:74].rstrip() == b
                         and rs.CHOICE in rows[22])


def row_25(s):
    """Row 25 as (its text, the looks of its cells)."""
    cells = s.cells(keep_blanks=True, cleared=rs.CLEARED)[24]
    return "".join(ch for ch, _ in cells), [look for _, look in cells]


class Notices(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="duelsort-notices-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.state = os.path.join(self.work, "state")
        rs.write_list(self.work, "trees.txt", ITEMS)
        self.journal = os.path.join(self.work, "answers.jnl")

    def start(self, wrapper=None, **env):
        environment = {"XDG_STATE_HOME": self.state}
        environment.update(env)
        if wrapper:
            s = rs.wrapped_session(self.work, wrapper, environment)
        else:
            s = Session(cwd=self.work, env=environment)
        self.addCleanup(s.close)
        return s

    def cut_short(self, answers, **env):
        """A run that gives `answers` and is killed at the pair after them."""
        s = self.start(**env)
        rs.start_list(s, "trees.txt")
        s.wait_until(at_pair(0), "the first pair")
        s.type(answers)
        s.wait_until(at_pair(len(answers)), "the pair after the answers")
        os.kill(s.pid(), signal.SIGKILL)
        s.wait_exit()

    def assert_notice(self, s, words):
        """Row 25 holds `words` from column 10 in 8 on 0, and blanks (key labels give way)."""
        text, looks = row_25(s)
        self.assertEqual(text, " " * 9 + words.ljust(71))
        for column in range(9, 9 + len(words)):
            if text[column] != " ":
                self.assertEqual(looks[column][:2], NOTICE_LOOK, f"column {column + 1}")
        return text

    def assert_erased(self, s, key_line=False):
        text, looks = row_25(s)
        if key_line:
            self.assertEqual(text, KEY_LINE)
            for look, ch in zip(looks, text):
                self.assertEqual(look[:2] if ch != " " else look[1], (7, 0) if ch != " " else 0)
        else:
            self.assertEqual(text, " " * 80)
            self.assertEqual(looks, [ERASED] * 80)

    def test_a_fresh_run_with_a_working_journal_shows_nothing_on_row_25(self):
        s = self.start(DUELSORT_PROGRESS="1", DUELSORT_UNDO="1")
        rs.start_list(s, "trees.txt")
        s.wait_until(at_pair(0), "the first pair")
        self.assert_erased(s)
        s.type("ab")
        s.wait_until(at_pair(2), "the third pair")
        self.assert_erased(s)

    def test_a_resumed_run_tells_how_many_answers_were_kept_until_the_next_answer(self):
        # (kept answers, what erases the notice, settings, Ctrl-T at the prompt)
        for kept, eraser, env, key_line in (
                ("ABBA", "a", {}, False),
                ("B", "b", {}, False),
                ("ABBAB", "BSpace", {"DUELSORT_UNDO": "1", "DUELSORT_PROGRESS": "1"}, False),
                ("AB", "a", {}, True)):
            with self.subTest(kept=kept, eraser=eraser, key_line=key_line):
                shutil.rmtree(self.state, ignore_errors=True)
                self.cut_short(kept)
                s = self.start(**env)
                s.wait_for(rs.PROMPT)
                if key_line:
                    s.keys("C-t")
                    s.wait_until(lambda rows: rows[24] == KEY_LINE, "the key labels")
                rs.start_list(s, "trees.txt")
                rows = s.wait_until(at_pair(len(kept)), "the first pair not answered")
                word = "answer" if len(kept) == 1 else "answers"
                words = f"Going on after {len(kept)} kept {word}; DUELSORT_JOURNAL=new starts afresh"
                rows = s.wait_until(lambda r: words in r[24], "the notice")
                self.assert_notice(s, words)
                if "DUELSORT_PROGRESS" in env:
                    self.assertTrue(rows[22][:74].endswith(f"Pair {len(kept) + 1} of 15"))
                if eraser == "BSpace":
                    s.keys("BSpace")
                    s.wait_until(at_pair(len(kept) - 1), "the pair taken back")
                else:
                    s.type(eraser)
                    s.wait_until(at_pair(len(kept) + 1), "the next pair")
                self.assert_erased(s, key_line)
                os.kill(s.pid(), signal.SIGKILL)
                s.wait_exit()

    def test_a_journal_that_answers_every_pair_is_told_with_the_menu_until_its_key(self):
        # A run closed at the menu comes back straight to the menu: no pair is shown to carry
        # the notice, so the menu does, until it takes its key.
        words = f"Going on after {len(PAIRS)} kept answers; DUELSORT_JOURNAL=new starts afresh"
        # (settings, the menu's key, what shows after it)
        for env, key, after in (({}, "f", lambda r: rs.ANOTHER in r[14]),
                                ({"DUELSORT_UNDO": "1"}, "BSpace", at_pair(len(PAIRS) - 1))):
            with self.subTest(key=key):
                shutil.rmtree(self.state, ignore_errors=True)
                s = self.start()
                rs.start_list(s, "trees.txt")
                s.wait_until(at_pair(0), "the first pair")
                s.type("ab" * 7 + "a")
                s.wait_until(lambda r: rs.MENU in r[14] and _answers_in(self.state) == len(PAIRS),
                             "the menu with every answer kept")
                os.kill(s.pid(), signal.SIGKILL)
                s.wait_exit()
                s = self.start(**env)
                rs.start_list(s, "trees.txt")
                s.wait_until(lambda r: rs.MENU in r[14] and words in r[24], "the menu's notice")
                self.assert_notice(s, words)
                s.keys(key) if key == "BSpace" else s.type(key)
                s.wait_until(after, "the screen after the menu's key")
                self.assert_erased(s)
                if key == "BSpace":
                    s.type("a")
                    rs.wait_for_menu(s)
                    self.assert_erased(s)  # told once
                os.kill(s.pid(), signal.SIGKILL)
                s.wait_exit()

    def test_answers_not_kept_are_told_at_the_first_pair_and_stay(self):
        holder = self.start(DUELSORT_JOURNAL=self.journal)
        rs.start_list(holder, "trees.txt")
        holder.wait_until(at_pair(0), "the first run's first pair")
        under_a_file = os.path.join(self.work, "trees.txt", "state")
        # (what, settings, the reason's words)
        for what, env, reason in (
                ("a journal held by another run", {"DUELSORT_JOURNAL": self.journal},
                 "open in another run"),
                ("a state directory under a file", {"XDG_STATE_HOME": under_a_file},
                 "cannot")):
            for undo in (False, True):
                with self.subTest(what, undo=undo):
                    settings = dict(env, DUELSORT_UNDO="1") if undo else env
                    s = self.start(**settings)
                    rs.start_list(s, "trees.txt")
                    s.wait_until(at_pair(0), "the first pair")
                    rows = s.wait_until(lambda r: "Answers not kept: " in r[24], "the notice")
                    text = self.assert_notice(s, rows[24][9:].rstrip())
                    self.assertTrue(text[9:].startswith("Answers not kept: " + reason), text)
                    self.assertLessEqual(len(text[9:].rstrip()), len("Answers not kept: ") + 50)
                    s.type("ab")
                    s.wait_until(at_pair(2), "the third pair")
                    self.assertEqual(row_25(s)[0], text, "it stays")
                    if undo:
                        s.keys("BSpace")
                        s.wait_until(at_pair(1), "the pair taken back")
                        self.assertEqual(row_25(s)[0], text, "it stays")
                    s.type("a" * (len(PAIRS) - 2 + undo))
                    rs.wait_for_menu(s)
                    self.assert_erased(s)  # the menu is as the screens have it
                    s.type("s")
                    s.wait_for("Press Any Key to Continue")
                    s.type("x")
                    rs.end_session(s)

    def test_an_end_at_a_pair_leaves_the_last_screen_without_the_notice(self):
        # The line on standard error tells it after the end; the last screen does not mix the two.
        holder = self.start(DUELSORT_JOURNAL=self.journal)
        rs.start_list(holder, "trees.txt")
        holder.wait_until(at_pair(0), "the first run's first pair")
        errors = os.path.join(self.work, "errors")
        s = Session(cwd=self.work, env={"XDG_STATE_HOME": self.state,
                                        "DUELSORT_JOURNAL": self.journal}, stderr=errors)
        self.addCleanup(s.close)
        rs.start_list(s, "trees.txt")
        s.wait_until(lambda r: "Answers not kept: open in another run" in r[24], "the notice")
        os.kill(s.pid(), signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 128 + signal.SIGTERM)
        self.assertTrue(at_pair(0)(s.rows()), s.screen())
        self.assert_erased(s)
        self.assertIn(b"is in use by another run", _read(errors))

    def test_a_disk_that_fills_during_the_run_is_told_at_the_next_pair(self):
        # (the limit, the list's size, the room, the reason): the journal is made to fill the
        # room exactly, so that the first answer typed cannot be kept.
        disk = os.path.join(self.work, "disk")
        os.mkdir(disk)
        mount = f"mount -t tmpfs -o size=4k tmpfs {shlex.quote(disk)}"
        tmpfs = not subprocess.run(["unshare", "-m", "sh", "-c", mount],
                                   capture_output=True).returncode
        for limit, n, room, reason in (("a file size limit", 40, 512, "file size limit reached"),
                                       ("a small tmpfs", 92, 4096, "disk full")):
            with self.subTest(limit):
                if limit == "a small tmpfs" and not tmpfs:
                    self.skipTest("no tmpfs of its own can be mounted here")
                items = [f"Entry {k:03d}" for k in range(1, n + 1)]
                pairs = [(i, j) for i in range(n) for j in range(i + 1, n)]
                rs.write_list(self.work, "big.txt", items)
                header = f"DUELSORT journal 1 {n} {_list_hash(items):016x}\n".encode()
                given = room - len(header)
                prepared = os.path.join(self.work, "prepared")
                with open(prepared, "wb") as f:
                    f.write(header + b"A" * given)
                if limit == "a file size limit":
                    journal = self.journal
                    shutil.copy(prepared, journal)
                    wrapper = SMALL_FILES
                else:
                    journal = os.path.join(disk, "answers.jnl")
                    wrapper = (f"#!/bin/sh\nexec unshare -m sh -c '{mount} && "
                               f"cp {shlex.quote(prepared)} {shlex.quote(journal)} && "
                               "exec \"$0\" \"$@\"' \"$@\"\n")
                s = self.start(wrapper, DUELSORT_JOURNAL=journal, DUELSORT_PROGRESS="1")
                rs.start_list(s, "big.txt")
                s.wait_until(at_pair(given, items, pairs), "the first pair after the replayed ones")
                resumed = f"Going on after {given} kept answers; DUELSORT_JOURNAL=new starts afresh"
                s.wait_until(lambda r: resumed in r[24], "the resumed notice")
                self.assert_notice(s, resumed)
                s.type("b")
                rows = s.wait_until(lambda r: at_pair(given + 1, items, pairs)(r) and
                                    "Answers not kept: " in r[24], "the notice of the full disk")
                self.assertTrue(rows[22][:74].endswith(f"Pair {given + 2} of {len(pairs)}"),
                                rows[22])
                self.assert_notice(s, "Answers not kept: " + reason)
                s.type("ab")
                s.wait_until(at_pair(given + 3, items, pairs), "a later pair")
                self.assert_notice(s, "Answers not kept: " + reason)
                os.kill(s.pid(), signal.SIGKILL)
                s.wait_exit()

    def test_the_other_orders_answers_are_told_until_the_next_answer(self):
        fewest = {"DUELSORT_PAIRS": "fewest"}
        # (the order the answers were kept in, the settings of the run after it, the words)
        for kept_in, then, words in (
                (fewest, {}, "3 answers kept in the fewest order; DUELSORT_PAIRS=fewest goes on"),
                ({}, fewest, "3 answers kept in the full order; unset DUELSORT_PAIRS to go on")):
            with self.subTest(words):
                shutil.rmtree(self.state, ignore_errors=True)
                s = self.start(**kept_in)
                rs.start_list(s, "trees.txt")
                s.wait_for(rs.CHOICE)
                s.type("abb")
                s.wait_until(lambda r: s.pid() and _answers_in(self.state) == 3,
                             "three answers in the journal")
                os.kill(s.pid(), signal.SIGKILL)
                s.wait_exit()
                s = self.start(**then)
                rs.start_list(s, "trees.txt")
                s.wait_for(rs.CHOICE)
                s.wait_until(lambda r: words in r[24], "the notice")
                self.assert_notice(s, words)
                first = s.rows()[17:20]
                s.type("a")
                s.wait_until(lambda r: r[17:20] != first, "the second pair")
                self.assert_erased(s)
                os.kill(s.pid(), signal.SIGKILL)
                s.wait_exit()


class UndoAtTheMenu(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="duelsort-menu-undo-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.journal = os.path.join(self.work, "answers.jnl")
        rs.write_list(self.work, "trees.txt", ITEMS)

    def start(self, **env):
        s = Session(cwd=self.work, env=dict(env, DUELSORT_JOURNAL=self.journal))
        self.addCleanup(s.close)
        return s

    def test_backspace_before_any_output_takes_the_last_answer_back(self):
        # (settings, pairs answered by hand)
        for env in ({"DUELSORT_UNDO": "1"}, {"DUELSORT_UNDO": "1", "DUELSORT_PAIRS": "fewest",
                                             "DUELSORT_PROGRESS": "1"}):
            with self.subTest(**env):
                s = self.start(**env)
                rs.start_list(s, "trees.txt")
                s.wait_for(rs.CHOICE)
                last = None
                while True:
                    rows = s.wait_until(lambda r: rs.MENU in r[14] or
                                        (rs.CHOICE in r[22] and r != last), "a pair or the menu")
                    if rs.MENU in rows[14]:
                        break
                    last = rows
                    s.type("a")
                answered = _read(self.journal)
                s.keys("BSpace")
                again = s.wait_until(lambda r: rs.CHOICE in r[22], "the last pair again")
                self.assertEqual(again, last, "the pair as it first came")
                self.assertEqual(_read(self.journal), answered[:-1])
                # The same answer again: in the fewest order another one may ask more pairs.
                s.type("a")
                rs.wait_for_menu(s)
                self.assertEqual(_read(self.journal), answered)
                s.type("f")
                rs.another_output(s)
                s.keys("BSpace")  # after an output: refused as any other key is
                s.type("s")
                s.wait_for("Press Any Key to Continue")
                s.type("x")
                rs.end_session(s)
                os.remove(os.path.join(self.work, "DUELSORT.DAT"))

    def test_without_undo_backspace_at_the_menu_is_any_key(self):
        s = self.start()
        rs.start_list(s, "trees.txt")
        s.wait_for(rs.CHOICE)
        s.type("a" * len(PAIRS))
        menu = rs.wait_for_menu(s)
        s.keys("BSpace")
        rs.settle(s)
        self.assertEqual(s.rows(), menu)
        s.type("f")
        rs.end_session(s)


def _list_hash(items):
    h = 0xcbf29ce484222325
    for byte in b"".join(item.encode("latin-1") + b"\r" for item in items):
        h = ((h ^ byte) * 0x100000001b3) % 2 ** 64
    return h


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def _answers_in(state):
    """How many answers the one journal in the state directory holds."""
    directory = os.path.join(state, "duelsort")
    names = os.listdir(directory) if os.path.isdir(directory) else []
    if len(names) != 1:
        return None
    return len(_read(os.path.join(directory, names[0])).split(b"\n", 1)[1])


if __name__ == "__main__":
    unittest.main()
