"""A print command runs without a controlling terminal, in every build: one that opens /dev/tty
to write or to ask for a password cannot, so it fails at once, the screen stays as the program
drew it, and the terminal is never read by it."""

import os
import unittest

import ranking_support as rs

ITEMS = ["red", "green"]
# Far below the limit a print command has to end after the report (30 s): a command that reached
# the terminal and waited there for a password would only end at that limit.
AT_ONCE = 10.0


class PrintCommandSession(rs.WorkTest):
    def test_a_command_that_opens_the_terminal_cannot_reach_it(self):
        cases = [
            ("writes the report on the screen", "cat >/dev/tty"),
            ("asks for a password", 'printf "Password? " >/dev/tty; read x </dev/tty'),
        ]
        for what, command in cases:
            with self.subTest(what):
                errors = os.path.join(self.work, "errors")
                s = self.start(env={"DUELSORT_LPT1": "|" + command}, stderr=errors)
                menu = rs.rank_list(s, "colours.txt", ITEMS, "b")
                s.type("p")
                rows = s.wait_for(" Printer Not Ready ", timeout=AT_ONCE)
                self.assertEqual(rows[22][30:49], " Printer Not Ready ")
                rows = s.wait_until(lambda r: r[22].strip() == "" and rs.MENU in r[14])
                self.assertEqual(rows, menu, "the screen is the menu as the program drew it")
                rs.choose_output(s, "f")
                rs.end_session(s)
                with open(errors) as f:
                    said = f.read()
                self.assertIn("failed", said)
                self.assertIn("/dev/tty", said)
                self.assertNotIn("Password?", "\n".join(s.rows()))
                s.close()
                os.remove(errors)
                self.remove_report()


if __name__ == "__main__":
    unittest.main()
