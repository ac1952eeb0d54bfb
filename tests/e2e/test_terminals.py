"""The typical session on the terminal types people use, and in a UTF-8 and a plain locale: every
screen as it should be, and nothing written that the terminal's terminfo entry does not have."""

import os
import unittest

import ranking_support as rs
from terminal_bytes import Entry, RawSession, classify, escape_sequences, foreign

TERMS = ["xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt220"]
REPORT = (b"DUELSORT from FRUIT.TXT\r\n\r\n"
          b"  3      Banana\r\n  2      Date\r\n  1      Apple\r\n  0      Cherry\r\n")
# What the title box's lines look like where the locale cannot show code page 437.
LOOK_ALIKES = str.maketrans({"\u2554": "+", "\u2557": "+", "\u255a": "+", "\u255d": "+",
                             "\u2550": "-", "\u2551": "|"})


def typical_session(s, cleared=rs.CLEARED):
    """fruit.txt, six answers, F, N; returns {golden screen name: (rows, cursor, colours)}.
    `cleared`: the look the program clears the terminal to."""
    screens = {}

    def keep(name, rows, with_cursor=False):
        screens[name] = (rows, s.cursor() if with_cursor else None, rs.colour_cells(s, cleared))

    keep("ranking_list_prompt", s.wait_for(rs.PROMPT), True)
    s.type("fruit.txt")
    s.keys("Enter")
    keep("ranking_first_pair", s.wait_until(lambda r: "Enter Choice:" in r[22]))
    s.type("B")
    s.wait_for("Cherry")
    s.type("aBAAb")
    keep("ranking_output_menu", rs.wait_for_menu(s))
    keep("ranking_another_output", rs.choose_output(s, "f"))
    s.type("n")
    status = s.wait_exit()
    keep("ranking_end_screen", s.wait_for("DUELSORT"), True)
    return status, screens


class Terminals(rs.WorkTest):
    def session(self, env, cleared=rs.CLEARED):
        self.remove_report()
        with RawSession(cwd=self.work, env=env, term=env.get("TERM", "xterm-256color")) as s:
            status, screens = typical_session(s, cleared)
            self.assertEqual(status, 0)
            self.assertEqual(s.stty_after(), s.stty_before())
            raw = s.raw()
        self.assertEqual(rs.report_lines(self.work), REPORT)
        return screens, raw

    def test_typical_session_on_each_terminal_type(self):
        reference = None
        for term in TERMS:
            with self.subTest(term=term):
                # Outside tmux, as on a terminal of that type: inside it tmux's shapes are used.
                entry = Entry(term, inside_tmux=False)
                screens, raw = self.session({"TERM": term, "TMUX": None},
                                            rs.CLEARED if entry.colours >= 8 else rs.CLEARED_PLAIN)
                for name, (rows, cursor, colours) in screens.items():
                    rs.check_golden(self, name, rows, cursor)
                if reference is None:
                    reference = screens
                for name, (rows, cursor, colours) in screens.items():
                    if entry.colours >= 8:
                        self.assertEqual(colours, reference[name][2], f"colours of {name}")
                    else:
                        self.assertEqual({(fg, bg) for row in colours for _, fg, bg in row},
                                         {(None, None)}, f"{name} is drawn without colours")
                self.assertEqual(foreign(raw), [])
                lacking = {}
                for token in escape_sequences(raw):
                    for missing in entry.lacks(classify(token)):
                        lacking.setdefault(missing, token[1])
                self.assertEqual(lacking, {}, f"sequences that {term}'s entry does not have")
                self.assertTrue(raw.endswith(entry.reset()), raw[-40:])

    def test_locale_decides_between_glyphs_and_look_alikes(self):
        for lang in ("C.UTF-8", "C"):
            with self.subTest(lang=lang):
                screens, raw = self.session({"LANG": lang, "LC_ALL": lang})
                for name, (rows, cursor, _) in screens.items():
                    if lang == "C":
                        # Only the box uses glyphs beyond ASCII in this session.
                        path = os.path.join(rs.GOLDEN_DIR, name + ".txt")
                        with open(path, encoding="utf-8") as f:
                            want = f.read().translate(LOOK_ALIKES)
                        self.assertEqual(rs.screen_text(rows, cursor), want, name)
                    else:
                        rs.check_golden(self, name, rows, cursor)
                high = [b for b in raw if b > 127]
                if lang == "C":
                    self.assertEqual(high, [], "a byte above 127 in the plain locale")
                else:
                    self.assertIn("\u2554\u2550".encode(), raw)
                self.assertEqual(foreign(raw), [])


if __name__ == "__main__":
    unittest.main()
