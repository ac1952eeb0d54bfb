"""The README's commands for preparing a list file, run as they are printed there: an LF list is
one item until the sed line converts it, and the iconv line makes a UTF-8 list show its letters."""

import os
import re
import subprocess
import unittest

import ranking_support as rs

README = os.path.join(rs.HERE, "..", "..", "README.md")


def readme_command(pattern):
    """The README's command line (an indented block line, or inline code) that matches
    `pattern`."""
    with open(README) as f:
        text = f.read()
    found = re.search(r"^ {4}(" + pattern + r".*)$|`(" + pattern + r"[^`]*)`", text, re.M)
    if not found:
        raise AssertionError(f"README.md has no command matching {pattern!r}")
    return (found.group(1) or found.group(2)).strip()


class ListFileCommands(rs.WorkTest):
    def run_shell(self, command):
        # In a UTF-8 locale, as a user with UTF-8 lists has: iconv's look-alikes come from it.
        return subprocess.run(command, shell=True, cwd=self.work, check=True, capture_output=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8")).stdout

    def load(self, name):
        s = self.start()
        rs.start_list(s, name)
        return s

    def test_an_lf_list_is_one_item_until_the_readme_line_converts_it(self):
        with open(os.path.join(self.work, "list.txt"), "wb") as f:
            f.write(b"Apple\nBanana\nCherry\n")
        s = self.load("list.txt")
        rs.wait_for_menu(s)  # no pair at all
        rs.choose_output(s, "f")
        self.assertEqual(rs.report_lines(self.work),
                         b"DUELSORT from LIST.TXT\r\n\r\n  0      Apple\nBanana\nCherry\n\r\n")
        rs.end_session(s)
        self.remove_report()

        self.run_shell(readme_command(r"sed -i "))
        s = self.load("list.txt")
        s.wait_for(rs.CHOICE)
        s.type("aab")
        rs.wait_for_menu(s)
        rs.choose_output(s, "f")
        self.assertEqual(rs.report_lines(self.work),
                         b"DUELSORT from LIST.TXT\r\n\r\n  2      Apple\r\n  1      Cherry\r\n"
                         b"  0      Banana\r\n")

    def test_the_readme_iconv_line_makes_a_utf8_list_show_its_letters(self):
        items = ["Zürich", "São Paulo"]
        rs.write_list(self.work, "utf8.txt", [i.encode() for i in items])
        s = self.load("utf8.txt")
        rows = s.wait_for(rs.CHOICE)
        self.assertEqual(rows[17][14:21], "Z├╝rich")
        s.close()

        with open(os.path.join(self.work, "trips.txt"), "w") as f:
            f.write("".join(i + "\n" for i in items))
        self.run_shell(readme_command(r"iconv -f UTF-8 "))
        s = self.load("trips437.txt")
        rows = s.wait_for(rs.CHOICE)
        self.assertEqual((rows[17][14:20], rows[19][14:23]), ("Zürich", "Sao Paulo"))
        s.type("a")
        rs.wait_for_menu(s)
        rs.choose_output(s, "f")
        self.assertEqual(self.run_shell(readme_command(r"iconv -f CP437 ")),
                         "DUELSORT from TRIPS437.TXT\r\n\r\n  1      Zürich\r\n"
                         "  0      Sao Paulo\r\n".encode())


if __name__ == "__main__":
    unittest.main()
