"""The program in GNU screen inside an xterm, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import FIELD, TITLE_CELLS, EmulatorCases


class ScreenInXTermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.ScreenInXTerm()

    def test_outer_truecolor_gives_the_palette(self):
        """COLORTERM inherited from a 24-bit terminal outside screen: the cells are in the
        emulator's palette, not in colours screen drops."""
        t = self.open({"COLORTERM": "truecolor"})
        self.assert_cells(t, self.at_prompt(t), TITLE_CELLS, exact=False)

    def test_nothing_shows_of_the_cursor_shapes_in_a_vt220(self):
        """In xterm's VT220 mode (TERM=vt220, no colours) screen drops DECSCUSR: the two modes
        print nothing on the screen."""
        t = self.open(emulator=emulator.ScreenInXTerm(options=["-ti", "vt220"], term="vt220",
                                                      mono=True))
        self.assert_screen(self.at_prompt(t), "ranking_list_prompt", skip=[FIELD])
        t.keys("Insert")
        t.type("x")  # inserted
        t.keys("Insert")
        t.type("yz")  # typed over nothing: the line is "xyz"
        row, column = FIELD
        t.wait_text(row, column, "xyz")
        # The cursor stands after the z.
        self.assert_screen(t.screen(), "ranking_list_prompt",
                           skip=[(row, column + k) for k in range(4)])


if __name__ == "__main__":
    emulator.main()
