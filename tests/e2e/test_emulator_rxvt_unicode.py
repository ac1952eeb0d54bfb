"""The program in rxvt-unicode (urxvt), on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class UrxvtTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Urxvt()


if __name__ == "__main__":
    emulator.main()
