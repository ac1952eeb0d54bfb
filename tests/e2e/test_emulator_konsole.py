"""The program in konsole, through Qt's X11 platform, on a private X server, with real key
presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class KonsoleTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Konsole()


if __name__ == "__main__":
    emulator.main()
