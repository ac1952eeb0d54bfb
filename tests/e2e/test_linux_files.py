"""Lists, names and reports as Linux writes them (DUELSORT_FILES=linux), and what a run without
the setting tells at its end about a list that Linux wrote."""

import os
import unittest

import ranking_support as rs
from harness import Session

LINUX = {"DUELSORT_FILES": "linux"}
BOM = "\ufeff".encode()


def linux_report(name, items):
    """The report file under the setting, every pair answered A: the items' own bytes, LF lines."""
    n = len(items)
    lines = [f"DUELSORT from {name}".encode(), b""]
    lines += [f"{n - 1 - k:3d}      ".encode() + item for k, item in enumerate(items)]
    return b"\n".join(lines) + b"\n"


class LinuxLists(unittest.TestCase):
    # (what, the file's bytes, the items as the file holds them, the first two as the screen shows
    # them: code page 437 glyphs, '?' for a character that has none)
    CASES = [
        ("LF lines, accents", "Amélie\nWALL·E\nCafé crème\n".encode(),
         ["Amélie", "WALL·E", "Café crème"], ("Amélie", "WALL·E")),
        ("CR LF lines, CJK and emoji", "東京\r\nZürich 🎉\r\nplain\r\n".encode(),
         ["東京", "Zürich 🎉", "plain"], ("??", "Zürich ?")),
        ("a BOM, mixed line ends, no last line end",
         BOM + "naïve\r\n°C\n\u00a0x\rend".encode(),
         ["naïve", "°C", "\u00a0x", "end"], ("naïve", "°C")),
        ("bytes that are no UTF-8 stay: a code page 437 file and a stray byte",
         b"Caf\x82\n\xc3(\x00z\n", [b"Caf\x82", b"\xc3(\x00z"], ("Café", "├(z")),
    ]

    def test_lists_give_their_items_to_the_pairs_and_their_own_bytes_to_the_report(self):
        for what, data, items, shown in self.CASES:
            items = [i if isinstance(i, bytes) else i.encode() for i in items]
            with self.subTest(what), Session(env=LINUX) as s:
                with open(os.path.join(s.dir, "list.txt"), "wb") as f:
                    f.write(data)
                rs.start_list(s, "list.txt")
                rows = s.wait_for(rs.CHOICE)
                self.assertEqual(rows[17][14:].rstrip(), shown[0])
                self.assertEqual(rows[19][14:].rstrip(), shown[1])
                rs.answer_all(s, "a", len(items))
                rs.wait_for_menu(s)
                rs.choose_output(s, "f")
                self.assertEqual(rs.report_lines(s.dir), linux_report("LIST.TXT", items))
                rs.end_session(s)

class LinuxNames(rs.WorkTest):
    def load_by_name(self, typed, env=None):
        """Types `typed` at the prompt under the setting; returns the session at the first pair."""
        s = self.start(env=dict(LINUX, **(env or {})))
        rs.start_list(s, typed)
        return s, s.wait_for(rs.CHOICE)

    def test_a_linux_name_opens_the_file_by_its_alias(self):
        home = os.path.join(self.work, "home")
        documents = os.path.join(home, "Documents")
        os.makedirs(documents)
        rs.write_list(self.work, "candidates-437.txt", ["Ann", "Bo"], end=b"\n")
        rs.write_list(documents, "films list.txt", ["Up", "Heat"], end=b"\n")
        os.symlink("candidates-437.txt", os.path.join(self.work, "linked name.txt"))
        cases = [
            ("candidates-437.txt", {}, "CANDID~1.TXT", ("Ann", "Bo")),
            ("~/Documents/films list.txt", {"HOME": home}, "HOME\\DOCUME~1\\FILMSL~1.TXT",
             ("Up", "Heat")),
            ("home/Documents/../Documents/films list.txt", {}, "HOME\\DOCUME~1\\..\\DOCUME~1\\"
             "FILMSL~1.TXT", ("Up", "Heat")),
            ("linked name.txt", {}, "LINKED~1.TXT", ("Ann", "Bo")),
        ]
        for typed, env, alias, pair in cases:
            with self.subTest(typed):
                s, rows = self.load_by_name(typed, env)
                # Columns 79 and 80 keep what a long name typed there left (as for any name).
                self.assertEqual(rows[14][:78].strip(), "Processing " + alias)
                self.assertEqual((rows[17][14:].rstrip(), rows[19][14:].rstrip()), pair)
                s.type("a")
                rs.wait_for_menu(s)
                rs.choose_output(s, "f")
                self.assertTrue(rs.report_lines(self.work).startswith(
                    f"DUELSORT from {alias}\n\n".encode()))
                rs.end_session(s)
                self.remove_report()

    def test_a_name_that_fits_neither_gives_what_it_gives_today(self):
        os.mkdir(os.path.join(self.work, "a directory"))
        cases = [
            ("no-such-list.txt", {}, rs.untrapped_row(64)),
            ("~/trips.txt", {"HOME": None}, rs.untrapped_row(76)),
            ("a directory", {}, rs.untrapped_row(75)),
        ]
        for typed, env, top in cases:
            with self.subTest(typed):
                s = self.start(env=dict(LINUX, **env))
                rs.start_list(s, typed)
                self.assertEqual(rs.wait_end(s)[0][:21], top)
        s = self.start(env=LINUX)
        rs.start_list(s, "missing.txt")
        s.wait_for(" File Not Found ")


class LinuxPrinting(rs.WorkTest):
    def test_the_printer_counts_characters_not_bytes(self):
        printed = os.path.join(self.work, "printed.txt")
        s = self.start(env=dict(LINUX, DUELSORT_LPT1=printed))
        eighty = "é" * 80
        with open(os.path.join(self.work, "long.txt"), "w") as f:
            f.write(f"{eighty}\n{'ü' * 81}\n")
        rs.start_list(s, "long.txt")
        s.wait_for(rs.CHOICE)
        s.type("a")
        rs.wait_for_menu(s)
        rs.choose_output(s, "p")
        with open(printed, "rb") as f:
            lines = f.read().split(b"\r\n")
        # Neither item fits beside its tally; the 81st character begins a printed line, the
        # 80th ends one, and the form feed keeps its line end.
        listing = lines[lines.index(b"." * 79) + 2:]
        self.assertEqual(listing, [b"  1      ", eighty.encode(), b"", b"  0      ",
                                   "ü".encode() * 80, "ü".encode(), b"\x0c", b""])
        rs.end_session(s)


class WithoutTheSetting(rs.WorkTest):
    def test_a_linux_list_is_read_as_specified_and_the_end_tells_why_once(self):
        errors = os.path.join(self.work, "errors")
        data = "Amélie\nWALL·E\n".encode()
        with open(os.path.join(self.work, "films.txt"), "wb") as f:
            f.write(data)
        s = self.start(stderr=errors)
        rs.start_list(s, "films.txt")
        rows = rs.wait_for_menu(s)  # one item: no pair
        self.assertNotIn(rs.CHOICE, "\n".join(rows))
        rs.choose_output(s, "f")
        self.assertEqual(rs.report_lines(self.work),
                         b"DUELSORT from FILMS.TXT\r\n\r\n  0      " + data + b"\r\n")
        rs.end_session(s)
        with open(errors) as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("LF alone", lines[0])
        self.assertIn("UTF-8", lines[1])
        for line in lines:
            self.assertIn("films.txt", line)
            self.assertIn("DUELSORT_FILES=linux", line)

    def test_a_pc_list_tells_nothing(self):
        errors = os.path.join(self.work, "errors")
        s = self.start(stderr=errors)
        rs.rank_list(s, "pc.txt", ["Caf\x82", "WALL\xfaE"])
        rs.choose_output(s, "f")
        rs.end_session(s)
        with open(errors) as f:
            self.assertEqual(f.read(), "")


if __name__ == "__main__":
    unittest.main()
