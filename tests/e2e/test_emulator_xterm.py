"""The program in xterm, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import FIELD, EmulatorCases


class XTermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.XTerm()

    def test_a_larger_window_shows_the_screen_at_its_top_left(self):
        """130x50: the screenshots' grid comes from the calibration screen, which lies off the
        window's centre there."""
        t = self.open(emulator=emulator.XTerm(size=(50, 130)))
        self.assert_screen(self.at_prompt(t), "ranking_list_prompt", skip=[FIELD])
        t.type("fruit.txt")
        t.wait_text(*FIELD, "fruit.txt")
        t.keys("Return")
        self.assert_screen(t.wait_text(23, 10, "Enter Choice:"), "ranking_first_pair")


if __name__ == "__main__":
    emulator.main()
