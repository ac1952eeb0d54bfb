"""The program in st (Debian's stterm), on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class StTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.St()


if __name__ == "__main__":
    emulator.main()
