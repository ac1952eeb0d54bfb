"""The typical run, screen by screen, and the report file byte for byte."""

import os
import shutil
import unittest

import ranking_support as rs
from harness import Session


class TypicalRun(unittest.TestCase):
    def test_fruit_six_pairs_file_then_no(self):
        with Session() as s:
            shutil.copy(os.path.join(rs.EXAMPLES, "fruit.txt"), s.dir)
            rows = s.wait_for(rs.PROMPT)
            rs.check_golden(self, "ranking_list_prompt", rows, s.cursor())
            s.type("fruit.txt")
            s.keys("Enter")
            rows = s.wait_for(" Processing FRUIT.TXT ")
            rows = s.wait_until(lambda r: rs.CHOICE in r[22])
            rs.check_golden(self, "ranking_first_pair", rows)
            grid = rs.colour_cells(s)
            rs.assert_colours(self, grid, 15, 29, 50, 15, 1)   # processing text, centred
            rs.assert_colours(self, grid, 18, 10, 12, 7, 4)    # " A:"
            rs.assert_colours(self, grid, 18, 15, 19, 4, 7)    # Apple
            rs.assert_colours(self, grid, 20, 10, 12, 0, 7)    # " B:"
            rs.assert_colours(self, grid, 20, 15, 20, 15, 0)   # Banana
            # Pairs: (Apple,Banana) (Apple,Cherry) (Apple,Date) (Banana,Cherry) (Banana,Date)
            # (Cherry,Date). A rejected key and a function key change nothing.
            s.type("x")
            s.keys("F1")
            s.keys("C-c")  # a key like any other here: no break
            s.type("B")
            s.wait_for("Cherry")
            s.type("a")
            s.wait_until(lambda r: r[19][14:18] == "Date")
            s.type("BAAb")
            rows = rs.wait_for_menu(s)
            rs.check_golden(self, "ranking_output_menu", rows)
            grid = rs.colour_cells(s)
            rs.assert_colours(self, grid, 16, 50, 50, 11, 0)   # the F
            rs.assert_colours(self, grid, 16, 51, 54, 14, 0)   # ")ile"
            s.keys("F2")  # the menu takes S, F and P only, without a sign for other keys
            s.type("xy")
            s.keys("Enter")
            rs.choose_output(s, "f", then=" DUELSORT.DAT created ")
            rows = s.wait_for(rs.ANOTHER)
            rs.check_golden(self, "ranking_another_output", rows)
            self.assertEqual(
                rs.report_lines(s.dir),
                b"DUELSORT from FRUIT.TXT\r\n\r\n"
                b"  3      Banana\r\n  2      Date\r\n  1      Apple\r\n  0      Cherry\r\n")
            rs.end_session(s)
            rows = s.wait_for("DUELSORT")
            rs.check_golden(self, "ranking_end_screen", rows, s.cursor())
            self.assertEqual(s.stty_after(), s.stty_before())
            grid = rs.colour_cells(s)
            rs.assert_colours(self, grid, 12, 36, 43, 15, 0)   # end screen after the question

    def test_a_fifo_list_shows_its_processing_text_while_nobody_writes(self):
        with Session() as s:
            fifo = os.path.join(s.dir, "pipe.txt")
            os.mkfifo(fifo)
            rs.start_list(s, "pipe.txt")
            rows = s.wait_for(" Processing PIPE.TXT ")
            self.assertEqual(rows[14].strip(), "Processing PIPE.TXT", "the prompt is gone")
            rs.assert_colours(self, rs.colour_cells(s), 15, 30, 50, 15, 1)
            with open(fifo, "wb") as writer:
                writer.write(b"Apple\r\nBanana\r\n")
            rows = s.wait_until(lambda r: rs.CHOICE in r[22])
            self.assertEqual((rows[17][14:19], rows[19][14:20]), ("Apple", "Banana"))
            s.type("a")
            rs.wait_for_menu(s)
            rs.choose_output(s, "f")
            rs.end_session(s)

    def test_end_at_the_first_prompt_in_any_case(self):
        for word in ("END", "end", "End"):
            with self.subTest(word=word), Session() as s:
                rows = rs.end_at_prompt(s, word)
                self.assertEqual(rows[11][35:43], "DUELSORT")
                self.assertEqual(s.cursor(), (13, 1))
                rs.assert_colours(self, rs.colour_cells(s), 12, 36, 43, 7, 0)

    def test_existing_report_is_replaced_and_yes_brings_the_menu_back(self):
        with Session() as s:
            rs.write_list(s.dir, "two.txt", ["first", "second"])
            with open(os.path.join(s.dir, "DUELSORT.DAT"), "wb") as f:
                f.write(b"an old report that is much longer than the new one\r\n" * 50)
            rs.start_list(s, "TWO.TXT")
            s.wait_for(rs.CHOICE)
            s.type("b")
            rs.wait_for_menu(s)
            rs.choose_output(s, "F")
            expected = b"DUELSORT from TWO.TXT\r\n\r\n  1      second\r\n  0      first\r\n"
            self.assertEqual(rs.report_lines(s.dir), expected)
            rows = rs.another_output(s)
            self.assertNotIn(rs.ANOTHER, rows[14])
            self.assertIn(rs.MENU, rows[14])
            rs.choose_output(s, "F")
            self.assertEqual(rs.report_lines(s.dir), expected)
            rs.end_session(s, "q")

    def test_items_too_long_for_the_row_start_on_the_next_one(self):
        fits, too_long = "f" * 65 + "|", "g" * 66 + "|"   # 66 and 67 characters
        with Session() as s:
            rs.write_list(s.dir, "long.txt", [fits, too_long, "short"])
            rs.start_list(s, "long.txt")
            rows = s.wait_for(rs.CHOICE)
            self.assertEqual(rows[17][14:80], fits)
            self.assertEqual(rows[19][14:].strip(), "")
            self.assertEqual(rows[20][:67], too_long)
            s.type("a")
            # The 60 blanks clear columns 15 to 74 only: the row below keeps the long item.
            rows = s.wait_until(lambda r: r[19][14:19] == "short")
            self.assertEqual(rows[20][:67], too_long)

    def test_zero_and_one_item_lists_show_no_pair(self):
        for items, expected in (([], b""), (["lonely"], b"  0      lonely\r\n")):
            with self.subTest(items=len(items)), Session() as s:
                rows = rs.rank_list(s, "list.txt", items)
                self.assertNotIn(rs.CHOICE, rows[22])
                rs.choose_output(s, "f")
                self.assertEqual(rs.report_lines(s.dir),
                                 b"DUELSORT from LIST.TXT\r\n\r\n" + expected)
                rs.end_session(s)


if __name__ == "__main__":
    unittest.main()
