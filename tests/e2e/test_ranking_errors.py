"""The error trap seen from outside: lists the user can correct, and untrapped errors."""

import os
import tempfile
import unittest

import ranking_support as rs
from harness import Session


class ListPromptErrors(unittest.TestCase):
    def test_file_not_found_twice_then_end(self):
        with Session() as s:
            s.wait_for(rs.PROMPT)
            self.assertFalse(rs.bell_rung(s))
            rs.start_list(s, "missing.txt")
            rows = s.wait_for(" File Not Found ")
            self.assertTrue(rs.bell_rung(s))
            self.assertEqual(rows[19][31:47], " File Not Found ")
            rs.assert_colours(self, rs.colour_cells(s), 20, 32, 47, 15, 4)
            rs.check_golden(self, "ranking_file_not_found", rows)
            # Back at the prompt with the title box drawn anew; the message is gone.
            rows = rs.back_at_prompt(s)
            rs.check_golden(self, "ranking_list_prompt", rows, s.cursor())
            s.type("gone.txt")
            s.keys("Enter")
            s.wait_for(" File Not Found ")
            rs.back_at_prompt(s)
            self.assertEqual(rs.end_at_prompt(s, "eNd")[11][35:43], "DUELSORT")

    def test_blanks_around_end_make_it_a_file_name(self):
        with Session() as s:
            rs.start_list(s, " END")
            s.wait_for(" File Not Found ")
            rs.back_at_prompt(s)
            rs.end_at_prompt(s)

    def test_more_than_200_lines_is_refused_and_nothing_is_written(self):
        with Session() as s:
            rs.write_list(s.dir, "big.txt", rs.numbered_items(201))
            rs.write_list(s.dir, "full.txt", rs.numbered_items(200))
            rs.start_list(s, "big.txt")
            rows = s.wait_for(" Over 200 Items ")
            self.assertTrue(rs.bell_rung(s))
            self.assertEqual(rows[19][31:47], " Over 200 Items ")
            rs.assert_colours(self, rs.colour_cells(s), 20, 32, 47, 15, 4)
            rs.back_at_prompt(s, "Over 200")
            # Exactly 200 lines is a full table and loads.
            s.type("full.txt")
            s.keys("Enter")
            rows = s.wait_until(lambda r: r[19][14:22] == "Item 002")
            self.assertEqual(rows[17][14:22], "Item 001")
            self.assertEqual(sorted(os.listdir(s.dir)),
                             sorted(["big.txt", "full.txt", "stty-before"]))

    def test_a_refused_list_leaves_its_room_to_the_next_one(self):
        # 200 long items fill most of the text store; none of them may outlive the refusal.
        with Session() as s:
            rs.write_list(s.dir, "big.txt", ["b" * 280] * 201)
            rs.write_list(s.dir, "wide.txt", [f"{k:03d}" + "w" * 397 for k in range(1, 101)])
            rs.start_list(s, "big.txt")
            s.wait_for(" Over 200 Items ")
            rs.back_at_prompt(s, "Over 200")
            s.type("wide.txt")
            s.keys("Enter")
            rows = s.wait_until(lambda r: rs.CHOICE in r[22] or "Untrapped" in r[0])
            self.assertEqual(rows[22][9:22], "Enter Choice:")


class UntrappedErrors(unittest.TestCase):
    def test_bad_list_names_end_with_their_number(self):
        long_name = "./" * 28 + "fruit.txt"   # 65 characters: still centred at column 1
        too_long = "./" * 28 + "./fruit.txt"  # 67 characters: the centring column is below 1
        cases = [
            ("", 52),                  # empty name
            ("abcdefghij.txt", 64),    # base of more than eight letters
            (too_long, 5),
            ("adir", 75),              # a directory
            ("lpt1:", 54),             # a printer opened for input
            ("kybd:", 5),
        ]
        for name, number in cases:
            with self.subTest(name=name), Session() as s:
                os.mkdir(os.path.join(s.dir, "adir"))
                rs.write_list(s.dir, "fruit.txt", ["Apple", "Banana"])
                rs.start_list(s, name)
                rows = rs.wait_end(s)
                self.assertEqual(rows[0][:len(rs.untrapped_row(number))], rs.untrapped_row(number))
                self.assertTrue(all(row.strip() == "" for row in rows[1:]))
                self.assertEqual(s.stty_after(), s.stty_before())
        with Session() as s:
            rs.write_list(s.dir, "fruit.txt", ["Apple", "Banana"])
            rs.start_list(s, long_name)
            rows = s.wait_for("Processing")
            self.assertTrue(rows[14].startswith(" Processing " + long_name.upper() + " "))

    def test_standard_input_from_an_empty_file_is_62(self):
        with tempfile.TemporaryDirectory() as keys_dir:
            empty = os.path.join(keys_dir, "no-keys")
            open(empty, "wb").close()
            with Session(stdin=empty) as s:
                self.assertEqual(rs.wait_end(s)[0][:21], rs.untrapped_row(62))

    def test_report_file_that_cannot_be_written_is_untrapped(self):
        with Session() as s:
            os.mkdir(os.path.join(s.dir, "DUELSORT.DAT"))
            rs.write_list(s.dir, "one.txt", ["only"])
            rs.start_list(s, "one.txt")
            rs.wait_for_menu(s)
            s.type("f")
            self.assertEqual(rs.wait_end(s)[0][:21], rs.untrapped_row(75))


if __name__ == "__main__":
    unittest.main()
