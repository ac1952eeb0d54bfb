"""tools/make-pictures --xterm takes its PNG pictures from a real xterm."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import emulator

TOOL = os.path.join(emulator.ROOT, "tools", "make-pictures")
NAMES = ["xterm-menu.png", "xterm-pair.png", "xterm-title.png"]


class XTermPictures(unittest.TestCase):
    def test_three_screenshots_of_a_real_xterm(self):
        for tool in ("Xvfb", "xterm", "xdotool", "import", "convert"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed (tools/install-deps test)")
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, TOOL, "--xterm", "--bin", emulator.BIN, "--out", out],
                           check=True, capture_output=True, timeout=120)
            self.assertEqual(sorted(os.listdir(out)), NAMES)
            # (picture, colours of xterm's own palette it must show)
            cases = [("xterm-title.png", [(205, 0, 0), (0, 0, 238), (92, 92, 255)]),
                     ("xterm-pair.png", [(205, 0, 0), (229, 229, 229), (0, 0, 238)]),
                     ("xterm-menu.png", [(255, 255, 0), (0, 255, 255)])]
            sizes = set()
            for name, colours in cases:
                with self.subTest(name):
                    ppm = subprocess.run(["convert", os.path.join(out, name), "-depth", "8",
                                          "ppm:-"], check=True, capture_output=True).stdout
                    image = emulator.Image.from_ppm(ppm)
                    sizes.add((image.width, image.height))
                    shown = set(image.block(0, 0, image.width, image.height))
                    self.assertEqual(image.pixel(0, 0), (0, 0, 0), "black to the window's edge")
                    for colour in colours:
                        self.assertIn(colour, shown)
            self.assertEqual(len(sizes), 1, "every picture is the whole window")


if __name__ == "__main__":
    emulator.main()
