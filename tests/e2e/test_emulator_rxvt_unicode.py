"""The program in rxvt-unicode (urxvt), on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class UrxvtTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Urxvt()

    def test_cursor_shapes_in_light_on_dark(self):
        """urxvt draws its cursor in its default foreground: set up light on dark, as many set
        it, the cursor shows on the program's black field, in both shapes."""
        self.check_cursor_shapes(self.open(
            emulator=emulator.Urxvt(["-fg", "white", "-bg", "black"])))


if __name__ == "__main__":
    emulator.main()
