"""The program in mlterm, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class MltermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Mlterm()

    def test_cursor_shapes_in_light_on_dark(self):
        """mlterm draws its cursor in its default foreground: set up light on dark, the cursor
        shows on the program's black field, in both shapes."""
        self.check_cursor_shapes(self.open(
            emulator=emulator.Mlterm(["--fg=white", "--bg=black"])))


if __name__ == "__main__":
    emulator.main()
