"""The printed report on a file printer, the second printer, and printers that fail."""

import os
import unittest

import ranking_support as rs
from harness import Session


class FilePrinter(unittest.TestCase):
    def test_page_layout_for_0_49_50_and_120_items(self):
        for n in (0, 49, 50, 120):
            with self.subTest(items=n):
                with Session(env={"DUELSORT_LPT1": "printer.out"}) as s:
                    rs.rank_list(s, "items.txt", rs.numbered_items(n), "A")
                    before = rs.today()
                    rs.choose_output(s, "p", timeout=30)
                    after = rs.today()
                    with open(os.path.join(s.dir, "printer.out"), "rb") as f:
                        printed = f.read()
                    listing = [rs.listing_line(n - k, f"Item {k:03d}").encode() + b"\r\n"
                               for k in range(1, n + 1)]
                    self.assertIn(printed, [rs.printed_report("ITEMS.TXT", d, listing)
                                            for d in {before, after}])
                    self.assertEqual(printed.count(b"\x0c"), n // 49 + 1)
                    rs.end_session(s)

    def test_long_items_break_on_paper_but_not_in_the_file(self):
        long72 = "L" * 71 + "!"
        long85 = "M" * 84 + "?"
        with Session(env={"DUELSORT_LPT1": "paper"}) as s:
            rs.write_list(s.dir, "long.txt", [long72, long85])
            rs.start_list(s, "long.txt")
            s.wait_for(rs.CHOICE)
            s.type("b")
            rs.wait_for_menu(s)
            rs.choose_output(s, "P")
            with open(os.path.join(s.dir, "paper"), "rb") as f:
                printed = f.read()
            body = printed[len(rs.page_header("LONG.TXT", rs.today())):]
            self.assertEqual(body, b"  1      \r\n" + long85[:80].encode() + b"\r\n" +
                             long85[80:].encode() + b"\r\n" + b"  0      \r\n" +
                             long72.encode() + b"\r\n\x0c\r\n")
            rs.another_output(s)
            rs.choose_output(s, "F")
            self.assertEqual(rs.report_lines(s.dir), b"DUELSORT from LONG.TXT\r\n\r\n" +
                             rs.listing_line(1, long85).encode() + b"\r\n" +
                             rs.listing_line(0, long72).encode() + b"\r\n")
            rs.end_session(s)

    def test_command_line_text_sends_the_report_to_the_second_printer(self):
        with Session(args=["second"], env={"DUELSORT_LPT1": "first.out",
                                           "DUELSORT_LPT2": "second.out"}) as s:
            rs.write_list(s.dir, "two.txt", ["one", "two"])
            rs.start_list(s, "two.txt")
            s.wait_for(rs.CHOICE)
            s.type("a")
            rs.wait_for_menu(s)
            rs.choose_output(s, "p")
            self.assertFalse(os.path.exists(os.path.join(s.dir, "first.out")))
            with open(os.path.join(s.dir, "second.out"), "rb") as f:
                printed = f.read()
            self.assertTrue(printed.startswith(rs.page_header("TWO.TXT", rs.today())))
            self.assertTrue(printed.endswith(b"  1      one\r\n  0      two\r\n\x0c\r\n"))
            rs.end_session(s)


class FailingPrinter(unittest.TestCase):
    def start_at_menu(self, env, items=("red", "green")):
        s = Session(env=env)
        try:
            rs.rank_list(s, "colours.txt", list(items), "b")
        except BaseException:
            s.close()
            raise
        return s

    def test_printer_out_of_paper_comes_back_to_the_menu_and_other_outputs_work(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full, the printer that is always out of paper, here")
        with self.start_at_menu({"DUELSORT_LPT1": "/dev/full"}) as s:
            s.type("p")
            rows = s.wait_for(" Printer Not Ready ")
            self.assertEqual(rows[22][30:49], " Printer Not Ready ")
            rs.assert_colours(self, rs.colour_cells(s), 23, 31, 49, 15, 4)
            rows = s.wait_until(lambda r: r[22].strip() == "" and rs.MENU in r[14])
            rs.check_golden(self, "ranking_menu_after_printer_failure", rows)
            self.assertFalse(rs.bell_rung(s), "a printer failure rings no bell")
            rs.choose_output(s, "f")
            self.assertEqual(rs.report_lines(s.dir),
                             b"DUELSORT from COLOURS.TXT\r\n\r\n  1      green\r\n  0      red\r\n")
            rs.another_output(s)
            rows = rs.choose_output(s, "s", then="Press Any Key to Continue")
            self.assertEqual(rows[0].rstrip(), "  1      green")
            s.type(" ")
            rs.end_session(s)

    def test_failing_spooler_is_not_ready_then_prints_whole_report_once_fixed(self):
        command = "|cat > spooled; test -e fixed"
        with self.start_at_menu({"DUELSORT_LPT1": command}) as s:
            s.type("p")
            s.wait_for(" Printer Not Ready ")
            s.wait_until(lambda r: r[22].strip() == "" and rs.MENU in r[14])
            open(os.path.join(s.dir, "fixed"), "w").close()
            rs.choose_output(s, "P")
            with open(os.path.join(s.dir, "spooled"), "rb") as f:
                printed = f.read()
            self.assertEqual(printed, rs.printed_report(
                "COLOURS.TXT", rs.today(), [b"  1      green\r\n", b"  0      red\r\n"]))
            rs.end_session(s)

    def test_absent_printer_is_untrapped_68(self):
        with self.start_at_menu({"DUELSORT_LPT1": "/nonexistent-dir/printer"}) as s:
            s.type("p")
            rows = rs.wait_end(s)
            self.assertEqual(rows[0].rstrip(), "Untrapped Error:  68")
            self.assertEqual(rows[0][:21], "Untrapped Error:  68 ")


if __name__ == "__main__":
    unittest.main()
