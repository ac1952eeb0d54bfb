"""Whole sessions: keys from a file on standard input, and a randomised session checked against
a model of the ranking."""

import os
import random
import tempfile
import unittest

import ranking_support as rs
from harness import Session


def expected_ranking(items, answers):
    """The tallies that the answers give, ranked highest first, ties in file order."""
    tallies = [0] * len(items)
    pairs = [(i, j) for i in range(len(items)) for j in range(i + 1, len(items))]
    for (i, j), answer in zip(pairs, answers):
        tallies[i if answer == "a" else j] += 1
    order = sorted(range(len(items)), key=lambda k: -tallies[k])  # sorted() is stable
    return [(tallies[k], items[k]) for k in order]


class WholeSession(unittest.TestCase):
    def test_keys_from_a_file_on_standard_input(self):
        with tempfile.TemporaryDirectory() as work:
            keys = os.path.join(work, "keys")
            with open(keys, "wb") as f:
                f.write(b"fruit.txt\r" + b"BAbAAB" + b"f" + b"n")
            rs.write_list(work, "fruit.txt", ["Apple", "Banana", "Cherry", "Date"])
            with Session(stdin=keys, cwd=work) as s:
                rows = rs.wait_end(s)
                self.assertEqual(
                    rs.report_lines(work),
                    b"DUELSORT from FRUIT.TXT\r\n\r\n"
                    b"  3      Banana\r\n  2      Date\r\n  1      Apple\r\n  0      Cherry\r\n")
                self.assertEqual(rows[11][35:43], "DUELSORT")

    def test_standard_input_that_runs_out_ends_the_program_quietly(self):
        with tempfile.TemporaryDirectory() as work:
            keys = os.path.join(work, "keys")
            with open(keys, "wb") as f:
                f.write(b"fruit.txt\rab")  # four more answers are missing
            rs.write_list(work, "fruit.txt", ["Apple", "Banana", "Cherry", "Date"])
            with Session(stdin=keys, cwd=work) as s:
                rows = rs.wait_end(s)
                self.assertEqual(rows[19][14:18], "Date", "the pair the keys did not reach")
                self.assertFalse(os.path.exists(os.path.join(work, "DUELSORT.DAT")))

    def test_randomised_session_matches_the_model(self):
        rng = random.Random(20261222)
        for n in (2, 7, 23):
            items = [("".join(rng.choice("abcdefghijklmnopqrstuvwxyz ,\"'")
                              for _ in range(rng.randint(0, 40)))) for _ in range(n)]
            answers = [rng.choice("ab") for _ in range(rs.pair_count(n))]
            # Rejected keys between the answers change nothing.
            typed = "".join(rng.choice(["", "", "x", "1", " "]) + (a.upper() if rng.random() < 0.5
                                                                   else a) for a in answers)
            with self.subTest(n=n), Session() as s:
                rs.write_list(s.dir, "random.txt", items)
                rs.start_list(s, "random.txt")
                if typed:
                    s.type(typed)
                rs.wait_for_menu(s)
                rs.choose_output(s, "f")
                ranking = expected_ranking(items, answers)
                self.assertEqual(sum(t for t, _ in ranking), n * (n - 1) // 2)
                lines = rs.report_lines(s.dir).split(b"\r\n")
                self.assertEqual(lines[0], b"DUELSORT from RANDOM.TXT")
                self.assertEqual(lines[1], b"")
                got = [(int(line[:3]), line[9:].decode("latin-1")) for line in lines[2:-1]]
                self.assertEqual(got, ranking)
                self.assertEqual(sum(t for t, _ in got), n * (n - 1) // 2)
                rs.end_session(s)


# Runs the program with the smallest stack a shell gives it.
SMALL_STACK = """#!/bin/sh
ulimit -s 64 || exit 99
exec "$@"
"""


class SmallStack(unittest.TestCase):
    def test_a_whole_session_runs_on_a_64_kb_stack(self):
        # A missing list, a list, every answer, each output (the printer a command) and the end.
        with tempfile.TemporaryDirectory() as work:
            printer = os.path.join(work, "printed")
            rs.write_list(work, "fruit.txt", ["Apple", "Banana", "Cherry", "Date"])
            env = {"DUELSORT_LPT1": "|cat > " + printer}
            with rs.wrapped_session(work, SMALL_STACK, env) as s:
                rs.start_list(s, "missing.txt")
                s.wait_for(" File Not Found ")
                rs.start_list(s, "fruit.txt")
                rs.answer_all(s, "a", 4)
                rs.wait_for_menu(s)
                rs.choose_output(s, "s", then="Press Any Key")
                s.type("x")
                rs.another_output(s)
                rs.choose_output(s, "f")
                rs.another_output(s)
                rs.choose_output(s, "p")
                rs.end_session(s)
                self.assertIn(b"  3      Apple\r\n", rs.report_lines(work))
                with open(printer, "rb") as f:
                    self.assertIn(b"Apple", f.read())


class ListFileContents(unittest.TestCase):
    def test_line_rules_of_the_list_file(self):
        cases = [
            # (file bytes, items in file order)
            (b"one\r\n\r\nthree", [b"one", b"", b"three"]),        # empty line, last line bare
            (b"x\ry\r\n", [b"x", b"y"]),                           # lone CR ends a line too
            (b"a\nb\nc\n", [b"a\nb\nc\n"]),                       # LF alone is part of the item
            (b"kept\r\nalso\x1acut\r\nnot read\r\n", [b"kept", b"also"]),
        ]
        for content, items in cases:
            with self.subTest(content=content), Session() as s:
                with open(os.path.join(s.dir, "odd.txt"), "wb") as f:
                    f.write(content)
                rs.start_list(s, "odd.txt")
                rs.answer_all(s, "a", len(items))
                rs.wait_for_menu(s)
                rs.choose_output(s, "f")
                expected = b"DUELSORT from ODD.TXT\r\n\r\n" + b"".join(
                    b"%3d      " % (len(items) - 1 - k) + item + b"\r\n"
                    for k, item in enumerate(items))
                self.assertEqual(rs.report_lines(s.dir), expected)
                rs.end_session(s)

    def test_control_bytes_in_an_item_show_as_glyphs(self):
        with Session() as s:
            rs.write_list(s.dir, "esc.txt", [b"\x1b[2J\x1b[31mred\x01\x7f", b"plain"])
            rs.start_list(s, "esc.txt")
            rows = s.wait_for(rs.CHOICE)
            self.assertEqual(rows[17][14:28], "\u2190[2J\u2190[31mred\u263a\u2302")
            self.assertIn("DUELSORT.EXE", rows[2])  # the title box is intact
            self.assertEqual(rows[19][14:19], "plain")
            s.type("a")
            rs.wait_for_menu(s)
            s.type("n")  # ignored by the menu
            rows = rs.choose_output(s, "s", then="Press Any Key")
            self.assertEqual(rows[0][:23], "  1      \u2190[2J\u2190[31mred\u263a\u2302")
            s.type("x")
            rs.end_session(s, "x")


if __name__ == "__main__":
    unittest.main()
