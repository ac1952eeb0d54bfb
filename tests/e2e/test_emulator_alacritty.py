"""The program in alacritty (Mesa's software OpenGL) on a private X server, with real keys."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class AlacrittyTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Alacritty()


if __name__ == "__main__":
    emulator.main()
