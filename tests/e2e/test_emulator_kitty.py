"""The program in kitty (Mesa's software OpenGL) on a private X server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class KittyTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.Kitty()


if __name__ == "__main__":
    emulator.main()
