"""The program in qterminal (Qt and qtermwidget), in a window larger than 80x25 with its menu
bar, on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class QTerminalTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.QTerminal()


if __name__ == "__main__":
    emulator.main()
