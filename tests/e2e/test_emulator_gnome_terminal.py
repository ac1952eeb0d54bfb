"""The program in GNOME Terminal (VTE), with its menu bar, on a session bus of its own and a
private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class GnomeTerminalTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.GnomeTerminal()


if __name__ == "__main__":
    emulator.main()
