"""NO_COLOR: the screen keeps every row and text, drawn without colours (reverse, bold, blink), so
that the A and B fields still stand apart."""

import re
import unittest

import ranking_support as rs
from harness import Session
from terminal_bytes import RawSession

# SGR parameters that set a colour: 30-49 and 90-107, with 38 and 48 for 256 and 24-bit colours.
_COLOUR = re.compile(rb"\x1b\[(?:[0-9;:]*;)?(?:3[0-9]|4[0-9]|9[0-7]|10[0-7])(?:[;:][0-9;:]*)?m")


def pair_screen(env):
    """The rows and cells of the first pair of a two-item list."""
    with Session(env=env) as s:
        rs.write_list(s.cwd, "two.txt", ["Apple", "Banana"])
        rs.start_list(s, "two.txt")
        rows = s.wait_for(rs.CHOICE)
        return rows, s.cells()


def looks(grid, row, first, last):
    return {grid[row - 1][c - 1][1] for c in range(first, last + 1)}


class NoColour(unittest.TestCase):
    def test_every_text_stays_and_the_fields_stand_apart_without_colours(self):
        coloured_rows, _ = pair_screen({})
        rows, grid = pair_screen({"NO_COLOR": "1"})
        self.assertEqual(rows, coloured_rows)
        self.assertEqual(rows[17][10:19], "A:  Apple")
        # No cell carries a colour: only bold, blink and reverse video tell the fields apart.
        self.assertEqual({look[:2] for row in grid for _, look in row}, {(None, None)})
        field_a = looks(grid, 18, 15, 19)
        field_b = looks(grid, 20, 15, 20)
        self.assertEqual(len(field_a), 1)
        self.assertEqual(len(field_b), 1)
        self.assertNotEqual(field_a, field_b)
        self.assertNotEqual(field_a, looks(grid, 23, 10, 22), "field A is apart from plain text")
        self.assertNotEqual(field_b, looks(grid, 23, 10, 22), "field B is apart from plain text")

    def test_no_colour_sequence_reaches_any_terminal_type(self):
        # Through a whole run (pairs, menu, screen listing, end), even where truecolor is offered.
        for term in ("xterm-256color", "vt100", "linux", "screen"):
            with self.subTest(term=term), RawSession(
                    term=term, env={"NO_COLOR": "1", "COLORTERM": "truecolor", "TMUX": None}) as s:
                rs.write_list(s.cwd, "two.txt", ["Apple", "Banana"])
                rs.start_list(s, "two.txt")
                s.wait_for(rs.CHOICE)
                grid = s.cells()
                self.assertNotEqual(looks(grid, 18, 15, 19), looks(grid, 20, 15, 20))
                s.type("a")
                rs.wait_for_menu(s)
                rs.choose_output(s, "s", then="Press Any Key")
                s.type("x")
                s.wait_for(rs.ANOTHER)
                rs.end_session(s)
                self.assertEqual(_COLOUR.findall(s.raw()), [])

    def test_an_empty_no_color_changes_nothing(self):
        coloured_rows, coloured_grid = pair_screen({})
        rows, grid = pair_screen({"NO_COLOR": ""})
        self.assertEqual((rows, grid), (coloured_rows, coloured_grid))


if __name__ == "__main__":
    unittest.main()
