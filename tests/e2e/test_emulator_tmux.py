"""The program in tmux inside an xterm, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class TmuxInXTermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.TmuxInXTerm()


if __name__ == "__main__":
    emulator.main()
