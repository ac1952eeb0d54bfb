"""`cmake --install` puts the program and its manual page under the prefix, and both work there."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.dirname(harness.BIN)


@unittest.skipUnless(os.path.exists(os.path.join(BUILD, "CMakeCache.txt")),
                     "the program was not found in a CMake build directory")
class Install(unittest.TestCase):
    def test_install_puts_the_program_and_the_manual_under_the_prefix(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True)
            program = os.path.join(prefix, "bin", "duelsort")
            manual = os.path.join(prefix, "share", "man", "man1", "duelsort.1")
            self.assertTrue(os.access(program, os.X_OK))
            with open(manual, "rb") as installed, open(
                    os.path.join(SOURCE, "doc", "duelsort.1"), "rb") as source:
                self.assertEqual(installed.read(), source.read())

            # The installed program runs: with no terminal and no keys it ends by itself,
            # through "Input past end of file" (62), with status 0.
            with tempfile.TemporaryDirectory() as work:
                run = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True,
                                     cwd=work, start_new_session=True, timeout=30)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(os.listdir(work), [])

            if not (shutil.which("groff") and shutil.which("man")):
                self.skipTest("groff and man are needed to read the page (groff-base, man-db)")
            # The page formats without a single warning, and man finds it under the prefix.
            page = subprocess.run(["groff", "-man", "-ww", "-Tutf8", "-P-cbou", manual],
                                  capture_output=True, text=True)
            self.assertEqual(page.stderr, "")
            text = page.stdout
            for heading in ("SYNOPSIS", "THE SCREENS", "FILES", "ENVIRONMENT", "EXIT STATUS",
                            "EXAMPLES"):
                self.assertIn(heading, text)
            for word in ("DUELSORT.DAT", "DUELSORT_LPT1", "DUELSORT_LPT3", "ESCDELAY",
                         "COLORTERM"):
                self.assertIn(word, text)
            found = subprocess.run(["man", "-w", "duelsort"], capture_output=True, text=True,
                                   env=dict(os.environ, MANPATH=os.path.join(prefix, "share",
                                                                             "man")))
            self.assertEqual(found.stdout.strip(), manual)


if __name__ == "__main__":
    unittest.main()
