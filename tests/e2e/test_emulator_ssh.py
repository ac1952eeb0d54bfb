"""The program in an ssh session to a private sshd on 127.0.0.1, inside an xterm on a private X
server, with real key presses."""

import unittest

import emulator
from emulator_cases import EmulatorCases


class SshInXTermTests(EmulatorCases, unittest.TestCase):
    emulator = emulator.SshInXTerm()


if __name__ == "__main__":
    emulator.main()
