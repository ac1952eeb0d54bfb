"""The settings of the pairs in real sessions: the fewest pairs (DUELSORT_PAIRS=fewest), the
progress row (DUELSORT_PROGRESS=1) and the undo of the last answer (DUELSORT_UNDO=1)."""

import os
import random
import re
import signal
import unittest

import ranking_support as rs
from harness import Session, scratch_directory

TREES = [f"Choice {name}" for name in "Alder Birch Cedar Dogwood Elm Fir Ginkgo Hazel Ivy "
         "Juniper Kapok Larch".split()]
FEWEST_BOUND = 30  # the most answers 12 items can need in the fewest order
# The order the user holds and answers by: item TREES[k] is HIDDEN[k]-th from the top.
HIDDEN = random.Random(17).sample(range(len(TREES)), len(TREES))
FULL = ["Apple", "Banana", "Cherry", "Date", "Elder", "Fig"]
FULL_PAIRS = [(i, j) for i in range(len(FULL)) for j in range(i + 1, len(FULL))]
FULL_ANSWERS = "".join(random.Random(4).choice("AB") for _ in FULL_PAIRS)


def list_hash(items):
    h = 0xcbf29ce484222325
    for byte in b"".join(item.encode("latin-1") + b"\r" for item in items):
        h = ((h ^ byte) * 0x100000001b3) % 2 ** 64
    return h


def without_about(journal):
    """A journal's bytes without what its first line tells people (the list's path, the date)."""
    return re.sub(rb" -- [^\n]*", b"", journal, count=1)


def shown_pair(rows):
    """The items on rows 18 and 20 while a pair waits for its answer; None elsewhere."""
    if rs.CHOICE not in rows[22] or rs.MENU in rows[14]:
        return None
    return rows[17][14:74].rstrip(), rows[19][14:74].rstrip()


def hidden_answer(pair):
    a, b = (TREES.index(item) for item in pair)
    return "a" if HIDDEN[a] < HIDDEN[b] else "b"


class PairSettings(unittest.TestCase):
    def setUp(self):
        self.work = scratch_directory(self, "duelsort-pairs-")
        self.state = os.path.join(self.work, "state")
        rs.write_list(self.work, "trees.txt", TREES)
        rs.write_list(self.work, "fruit.txt", FULL)

    def session(self, **env):
        environment = {"XDG_STATE_HOME": self.state}
        environment.update(env)
        return Session(cwd=self.work, env=environment)

    def next_screen(self, s, after):
        """The screen once the pair `after` has gone: the next pair's, or the menu's."""
        return s.wait_until(lambda rows: rs.MENU in rows[14] or
                            (shown_pair(rows) not in (None, after)), "the next pair")

    def answer_by_hidden_order(self, s, limit=None):
        """Answers each pair by HIDDEN until the menu (or `limit` answers); returns the pairs."""
        asked = []
        rows = s.wait_until(shown_pair, "the first pair")
        while rs.MENU not in rows[14] and len(asked) != limit:
            pair = shown_pair(rows)
            asked.append(pair)
            s.type(hidden_answer(pair))
            rows = self.next_screen(s, pair)
        return asked

    def test_the_fewest_pairs_rank_twelve_items_by_the_hidden_order(self):
        with self.session(DUELSORT_PAIRS="fewest") as s:
            rs.start_list(s, "trees.txt")
            first = s.wait_until(shown_pair, "the first pair")
            self.assertEqual(shown_pair(first), (TREES[0], TREES[1]))
            asked = self.answer_by_hidden_order(s, limit=3)
            journal = os.path.join(self.state, "duelsort",
                                   f"{list_hash(TREES):016x}.fewest.journal")
            with open(journal, "rb") as f:
                self.assertEqual(without_about(f.read()),
                                 f"DUELSORT journal 1 12 {list_hash(TREES):016x} "
                                 f"fewest\n".encode() + "".join(
                                     hidden_answer(p) for p in asked).upper().encode())
            asked += self.answer_by_hidden_order(s)
            s.type("f")
            rs.end_session(s)
        self.assertLessEqual(len(asked), FEWEST_BOUND)
        self.assertEqual(len(set(asked)), len(asked), "no pair twice")
        for a, b in asked:
            self.assertLess(TREES.index(a), TREES.index(b), "A stands earlier in the list")
        ranked = sorted(range(len(TREES)), key=lambda k: HIDDEN[k])
        self.assertEqual(rs.report_lines(self.work), b"".join(
            [b"DUELSORT from TREES.TXT\r\n\r\n"] +
            [rs.listing_line(11 - place, TREES[k]).encode() + b"\r\n"
             for place, k in enumerate(ranked)]))

    def check_progress(self, rows, s, text):
        self.assertEqual(rows[22][74 - len(text):74], text)
        self.assertEqual(rows[22][:74 - len(text)], " " * 9 + "Enter Choice:" + " " * (
            74 - len(text) - 22))
        self.assertEqual(rows[22][74:].strip(), "")
        rs.assert_colours(self, rs.colour_cells(s), 23, 75 - len(text), 74, 8, 0)

    def test_the_progress_row_counts_the_pairs_in_both_orders(self):
        with self.session(DUELSORT_PROGRESS="1") as s:
            rs.start_list(s, "fruit.txt")
            for k, answer in enumerate(FULL_ANSWERS):
                rows = s.wait_until(lambda r: f"Pair {k + 1} of 15" in r[22], f"pair {k + 1}")
                self.assertEqual(shown_pair(rows), tuple(FULL[n] for n in FULL_PAIRS[k]))
                if k in (0, 7, 14):
                    self.check_progress(rows, s, f"Pair {k + 1} of 15")
                s.type(answer)
            rs.wait_for_menu(s)
        with self.session(DUELSORT_PROGRESS="yes", DUELSORT_PAIRS="fewest") as s:
            rs.start_list(s, "trees.txt")
            rows = s.wait_until(shown_pair, "the first pair")
            self.check_progress(rows, s, "Pair 1 of at most 30")
            self.answer_by_hidden_order(s, limit=11)
            rows = s.wait_for("Pair 12 of at most 30")
            self.check_progress(rows, s, "Pair 12 of at most 30")
            pairs = 11
            while True:
                pair = shown_pair(rows)
                progress = rows[22]
                s.type(hidden_answer(pair))
                pairs += 1
                rows = self.next_screen(s, pair)
                if rs.MENU in rows[14]:
                    break
            self.assertIn(f"Pair {pairs} of at most 30", progress, "the last pair's number")
            self.assertEqual(rows[22].strip(), "", "row 23 cleared with the others")
        for setting in ("", "0"):
            with self.subTest(DUELSORT_PROGRESS=setting), \
                    self.session(DUELSORT_PROGRESS=setting, DUELSORT_JOURNAL="off") as s:
                rs.start_list(s, "fruit.txt")
                rows = s.wait_until(shown_pair, "the first pair")
                self.assertEqual(rows[22].rstrip(), " " * 9 + "Enter Choice:")

    def test_back_over_three_answers_and_forward_again_is_answering_straight(self):
        for order in ("full", "fewest"):
            with self.subTest(order):
                straight, report = self.answered_straight(order)
                os.remove(os.path.join(self.work, "DUELSORT.DAT"))
                with self.session(DUELSORT_UNDO="1", DUELSORT_PAIRS=order) as s:
                    rs.start_list(s, "trees.txt")
                    screens = []
                    for k in range(6):
                        screens.append(s.wait_until(
                            lambda rows: shown_pair(rows) == straight[k][0], f"pair {k + 1}"))
                        s.type(straight[k][1])
                    s.wait_until(lambda rows: shown_pair(rows) == straight[6][0], "pair 7")
                    for k in (5, 4, 3):
                        s.keys("BSpace")
                        again = s.wait_until(lambda rows: shown_pair(rows) == straight[k][0],
                                             f"pair {k + 1} again")
                        self.assertEqual(again, screens[k], "shown again as it first came")
                    s.type("".join(answer for _, answer in straight[3:]))
                    rs.wait_for_menu(s)
                    s.type("f")
                    rs.end_session(s)
                self.assertEqual(rs.report_lines(self.work), report)
                os.remove(os.path.join(self.work, "DUELSORT.DAT"))

    def answered_straight(self, order):
        """The pairs of trees.txt in `order` with the hidden order's answers, and the report."""
        with self.session(DUELSORT_PAIRS=order, DUELSORT_JOURNAL="off") as s:
            rs.start_list(s, "trees.txt")
            rows = s.wait_until(shown_pair, "the first pair")
            straight = []
            while rs.MENU not in rows[14]:
                pair = shown_pair(rows)
                straight.append((pair, hidden_answer(pair)))
                s.type(straight[-1][1])
                rows = self.next_screen(s, pair)
            s.type("f")
            rs.end_session(s)
        return straight, rs.report_lines(self.work)

    def test_backspace_at_the_first_pair_is_rejected_as_any_key(self):
        # A list named long enough for the processing text to cover the cells a rejected key
        # blanks.
        lists = os.path.join(self.work, "lists", "ranking")
        os.makedirs(lists)
        rs.write_list(lists, "trees.txt", TREES)
        screens = {}
        for key, env in (("x", {}), ("BSpace", {"DUELSORT_UNDO": "1"}),
                         ("BSpace", {"DUELSORT_UNDO": "1", "DUELSORT_PAIRS": "fewest"}),
                         ("BSpace", {})):
            with self.subTest(key, **env), self.session(**env) as s:
                rs.start_list(s, "lists/ranking/trees.txt")
                before = s.wait_until(shown_pair, "the first pair")
                self.assertEqual(before[14][23:28], "roces")
                s.keys(key) if key != "x" else s.type(key)
                after = s.wait_until(lambda rows: rows[14][23:28] == " " * 5, "the blanks")
                self.assertEqual(shown_pair(after), (TREES[0], TREES[1]))
                screens[(key, tuple(env.items()))] = after
        self.assertEqual(len({"\n".join(rows) for rows in screens.values()}), 1)

    def test_the_journal_after_an_undo_replays_to_the_same_pair(self):
        with self.session(DUELSORT_UNDO="1") as s:
            rs.start_list(s, "fruit.txt")
            s.type(FULL_ANSWERS[:6])
            s.wait_until(lambda rows: shown_pair(rows) == pair_of(6), "the seventh pair")
            s.keys("BSpace", "BSpace")
            s.wait_until(lambda rows: shown_pair(rows) == pair_of(4), "the fifth pair again")
            os.kill(s.pid(), signal.SIGKILL)
            s.wait_exit()
        journal = os.path.join(self.state, "duelsort", f"{list_hash(FULL):016x}.journal")
        header = f"DUELSORT journal 1 6 {list_hash(FULL):016x}\n".encode()
        with open(journal, "rb") as f:
            self.assertEqual(without_about(f.read()), header + FULL_ANSWERS[:4].encode())
        with self.session() as s:
            rs.start_list(s, "fruit.txt")
            s.wait_until(lambda rows: shown_pair(rows) == pair_of(4), "the fifth pair")

    def test_replayed_answers_are_taken_back_like_typed_ones(self):
        with self.session() as s:
            rs.start_list(s, "fruit.txt")
            s.type(FULL_ANSWERS[:5])
            s.wait_until(lambda rows: shown_pair(rows) == pair_of(5), "the sixth pair")
            os.kill(s.pid(), signal.SIGHUP)
            s.wait_exit()
        with self.session(DUELSORT_UNDO="1", DUELSORT_PROGRESS="1") as s:
            rs.start_list(s, "fruit.txt")
            s.wait_until(lambda rows: shown_pair(rows) == pair_of(5), "the sixth pair, replayed")
            s.keys("BSpace", "BSpace", "BSpace")
            rows = s.wait_until(lambda rows: shown_pair(rows) == pair_of(2), "the third pair")
            self.check_progress(rows, s, "Pair 3 of 15")
            s.type("b" * 13)
            rs.wait_for_menu(s)
            s.type("f")
            rs.end_session(s)
        tallies = [0] * len(FULL)
        for (i, j), answer in zip(FULL_PAIRS, FULL_ANSWERS[:2] + "B" * 13):
            tallies[i if answer == "A" else j] += 1
        ranked = sorted(range(len(FULL)), key=lambda k: -tallies[k])
        self.assertEqual(rs.report_lines(self.work), b"".join(
            [b"DUELSORT from FRUIT.TXT\r\n\r\n"] +
            [rs.listing_line(tallies[k], FULL[k]).encode() + b"\r\n" for k in ranked]))
        self.assertEqual(os.listdir(os.path.join(self.state, "duelsort")), [])


def pair_of(k):
    return tuple(FULL[n] for n in FULL_PAIRS[k])


if __name__ == "__main__":
    unittest.main()
