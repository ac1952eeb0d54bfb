"""The program in xfce4-terminal, a VTE terminal, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class XfceTerminalTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.XfceTerminal()


if __name__ == "__main__":
    emulator.main()
