"""The program in mlterm, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class MltermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Mlterm()

    def test_cursor_in_light_on_dark(self):
        """mlterm's underline cursor is drawn in its default foreground, which the program asks
        for, sets and gives back: set up light on dark, the cursor shows on the program's black
        field in both shapes, light grey, and is white again at the shell's prompt after."""
        light_on_dark = emulator.Mlterm(["--fg=white", "--bg=black"])
        self.check_cursor_shapes(self.open(emulator=light_on_dark))
        self.check_cursor_colour(emulator=light_on_dark)


if __name__ == "__main__":
    emulator.main()
