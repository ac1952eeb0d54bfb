"""The program in xterm, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class XTermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.XTerm()


if __name__ == "__main__":
    emulator.main()
