"""A print command that never ends or fails, and the lines standard error gets at the end: P
always comes back to the menu, the command is ended, and what it said is told once the terminal
is given back, starting on a line of its own and with no control byte of a user's."""

import os
import subprocess
import time
import unittest

import ranking_support as rs
from harness import PORTABLE, group_gone, wait

ITEMS = ["red", "green"]
REPORT_LINES = [b"  1      green\r\n", b"  0      red\r\n"]  # the pair answered B
# The real limit on a print command's end after the report, and the second its SIGTERM gets.
END_LIMIT = 30.0


def children(pid):
    out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def menu_again(rows):
    return rows[22].strip() == "" and rs.MENU in rows[14]


class PrinterCommands(rs.WorkTest):
    def at_menu(self, env, stderr=None):
        s = self.start(env=env, stderr=stderr)
        rs.rank_list(s, "colours.txt", ITEMS, "b")
        return s

    def test_a_command_that_never_ends_is_not_ready_after_the_limit_and_is_ended(self):
        s = self.at_menu({"DUELSORT_LPT1": "|sleep 1000"})
        program = s.pid()
        s.type("p")
        command = wait(lambda: children(program), "the print command did not start")[0]
        started = time.monotonic()
        s.type("f")  # typed while the program waits for the command: it stays typed ahead
        rows = s.wait_for(" Printer Not Ready ", timeout=END_LIMIT + 5)
        waited = time.monotonic() - started
        self.assertEqual(rows[22][30:49], " Printer Not Ready ")
        self.assertGreater(waited, END_LIMIT - 1, "the command had its time to end")
        self.assertLess(waited, END_LIMIT + 2, "within the limit and the SIGTERM's second")
        # Ended: what is left of it is gone once the system has reaped it.
        wait(lambda: group_gone(command), "the command's group lives on", timeout=5)
        s.wait_for(rs.ANOTHER)  # the F typed meanwhile, taken at the menu
        self.assertTrue(rs.report_lines(self.work).endswith(b"".join(REPORT_LINES)))
        rs.end_session(s)

    def test_a_failing_command_is_not_ready_and_its_words_follow_the_end(self):
        errors = os.path.join(self.work, "errors")
        # The command says why with escape sequences around its words, and holds one itself.
        command = "sh -c \"printf '\\033]0;T\\007no such queue\\n' >&2; exit 1\" # \x1b[2J"
        s = self.at_menu({"DUELSORT_LPT1": "|" + command}, stderr=errors)
        s.type("p")
        rows = s.wait_for(" Printer Not Ready ")
        self.assertEqual(rows[22][30:49], " Printer Not Ready ")
        s.wait_until(menu_again)
        with open(errors, "rb") as f:
            self.assertEqual(f.read(), b"", "nothing is said before the end")
        rs.choose_output(s, "f")
        rs.end_session(s)
        with open(errors, "rb") as f:
            lines = f.read().decode().splitlines()
        self.assertEqual(lines, [
            "duelsort: LPT1: the print command \"sh -c \"printf '\\033]0;T\\007no such queue\\n' "
            ">&2; exit 1\" # ^[[2J\" failed with exit status 1; it said:",
            "  ^[]0;T^Gno such queue"])

    def test_a_print_that_succeeds_after_a_failure_leaves_nothing_to_tell(self):
        # The first attempt fails, each way a command can; the second prints the report.
        first_failures = [
            ("exit status", 'cat >/dev/null; echo "lp: The printer or class does not exist." >&2; '
                            "exit 1"),
            ("never ends", "cat >/dev/null; exec sleep 1000"),
            ("SIGKILL", "cat >/dev/null; kill -KILL $$"),
        ]
        for what, failing in first_failures:
            with self.subTest(what):
                flag = os.path.join(self.work, f"flag-{what}")
                printed = os.path.join(self.work, f"printed-{what}")
                errors = os.path.join(self.work, f"errors-{what}")
                command = (f"if [ -e '{flag}' ]; then cat > '{printed}'; "
                           f"else touch '{flag}'; {failing}; fi")
                s = self.at_menu({"DUELSORT_LPT1": "|" + command}, stderr=errors)
                s.type("p")
                s.wait_for(" Printer Not Ready ", timeout=END_LIMIT + 5)
                s.wait_until(menu_again)
                rs.choose_output(s, "p")
                with open(printed, "rb") as f:
                    self.assertEqual(f.read(), rs.printed_report("COLOURS.TXT", rs.today(),
                                                                 REPORT_LINES))
                rs.end_session(s)
                with open(errors, "rb") as f:
                    self.assertEqual(f.read(), b"", "the printer's last outcome was a success")

    def test_a_command_that_leaves_the_report_unread_did_not_print_it(self):
        # A report short enough to fit in the pipe, so that no write of it meets a reader gone.
        # A portable build cannot see into the pipe once it is closed: there, only a write that
        # meets a reader gone tells a lost report.
        lost = [] if PORTABLE else ["exec 0<&-; exit 0", "true", "exec 0<&-; sleep 100"]
        for k, command in enumerate(lost):
            with self.subTest(command):
                errors = os.path.join(self.work, f"errors-lost-{k}")
                s = self.at_menu({"DUELSORT_LPT1": "|" + command}, stderr=errors)
                # Told as soon as the command has let go of its input, never after the end limit.
                rows = rs.choose_output(s, "p", then=" Printer Not Ready ")
                self.assertEqual(rows[22][30:49], " Printer Not Ready ")
                s.wait_until(menu_again)
                rs.choose_output(s, "f")
                rs.end_session(s)
                with open(errors, "rb") as f:
                    self.assertEqual(f.read().decode().splitlines(), [
                        f'duelsort: LPT1: the print command "{command}" stopped reading before '
                        "the end of the report"])
        # Reading it all is printing it, however long the command goes on after.
        taken = ["cat >printed.txt", "cat >printed.txt; sleep 1"]
        for k, command in enumerate(taken):
            with self.subTest(command):
                errors = os.path.join(self.work, f"errors-taken-{k}")
                s = self.at_menu({"DUELSORT_LPT1": "|" + command}, stderr=errors)
                rs.choose_output(s, "p")
                with open(os.path.join(self.work, "printed.txt"), "rb") as f:
                    self.assertEqual(f.read(), rs.printed_report("COLOURS.TXT", rs.today(),
                                                                 REPORT_LINES))
                rs.end_session(s)
                with open(errors, "rb") as f:
                    self.assertEqual(f.read(), b"", "the print was a success")

    def test_a_complaint_fits_the_screen_and_shows_bytes_of_no_character(self):
        # What the command says on the terminal's standard error at the end, and the line that
        # stands for it there.
        cases = [
            ("an endless line", "head -c 100000 /dev/zero | tr '\\0' y",
             lambda said: said.startswith("  ...yyy") and "y[...]y" in said and
             said.endswith("yyy")),
            ("bytes of no UTF-8 character", "printf 'bad \\377\\376\\303 bytes'",
             lambda said: said == "  bad \\xFF\\xFE\\xC3 bytes"),
        ]
        for what, saying, shown in cases:
            with self.subTest(what):
                command = f"cat >/dev/null; {saying} >&2; exit 1"
                s = self.at_menu({"DUELSORT_LPT1": "|" + command})
                rs.choose_output(s, "p", then=" Printer Not Ready ")
                s.wait_until(menu_again)
                rs.choose_output(s, "f")
                rs.end_session(s)
                # Joined again where the terminal wrapped them: the end screen's word stays on
                # the screen, and the complaint's lines follow it.
                lines = "".join(row.ljust(80) if len(row.rstrip()) == 80 else row.rstrip() + "\n"
                                for row in s.rows()).splitlines()
                self.assertIn("DUELSORT", [line.strip() for line in lines], s.screen())
                head = next((i for i, line in enumerate(lines) if "the print command" in line),
                            None)
                self.assertIsNotNone(head, "the line naming the command stays on the screen")
                self.assertTrue(lines[head].endswith("failed with exit status 1; it said:"),
                                lines[head])
                self.assertTrue(shown(lines[head + 1]), lines[head + 1])
                self.assertLessEqual(len(lines[head + 1]), 400)

    def test_error_lines_start_a_line_of_their_own_and_show_no_control_byte(self):
        # A journal that cannot be made, its name full of escape sequences, and an end by a
        # signal while the cursor stands after "Enter Choice: " on row 23.
        s = self.start(env={"DUELSORT_JOURNAL": "x/\x1b]0;TITLE\x07\x1b[2J"})
        title = s.pane_value("pane_title")
        rs.write_list(self.work, "colours.txt", ITEMS)
        rs.start_list(s, "colours.txt")
        s.wait_for(rs.CHOICE)
        program = s.pid()
        os.kill(program, 15)
        s.wait_exit()
        # The line, longer than a row, has scrolled the screen up by one.
        rows = s.rows()
        choice = next(i for i, row in enumerate(rows) if rs.CHOICE in row)
        self.assertEqual(rows[choice].rstrip(), " " * 9 + rs.CHOICE, "\n".join(rows))
        self.assertEqual("".join(rows[choice + 1:choice + 3]).rstrip(),
                         "duelsort: the answer journal is off for this run: cannot create "
                         "x/^[]0;TITLE^G^[[2J: No such file or directory".ljust(80))
        self.assertEqual(s.pane_value("pane_title"), title, "no title was set")
        self.assertIn("DUELSORT", "".join(rows[:4]), "the screen was not cleared")


if __name__ == "__main__":
    unittest.main()
