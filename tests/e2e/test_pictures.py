"""tools/make-pictures still makes the README's pictures from the program's real screens."""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import harness

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                    "make-pictures")
SVG = "{http://www.w3.org/2000/svg}"


class Pictures(unittest.TestCase):
    def test_three_pictures_of_the_real_screens(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, TOOL, "--bin", harness.BIN, "--out", out],
                           check=True, capture_output=True, timeout=120)
            # (picture, texts it shows, colours it uses besides black)
            cases = [
                ("title.svg", ["DUELSORT.EXE", "1.02", "Freely Distributed",
                               "Enter Data File Name:"], {"#5555FF", "#AA0000", "#0000AA"}),
                ("pair.svg", ["Processing FRUIT.TXT", "Apple", "Banana", "Enter Choice:"],
                 {"#AA0000", "#AAAAAA"}),
                ("menu.svg", ["Do you want the results to [", "creen", "ile", "rinter"],
                 {"#FFFF55", "#55FFFF"}),
            ]
            for name, texts, colours in cases:
                with self.subTest(name):
                    root = ElementTree.parse(os.path.join(out, name)).getroot()
                    self.assertEqual((root.get("width"), root.get("height")), ("720", "450"))
                    shown = [t.text for t in root.iter(SVG + "text")]
                    for text in texts:
                        self.assertTrue(any(text in s for s in shown), f"{text!r} in {shown}")
                    used = {e.get("fill") for e in root.iter() if e.get("fill")} | {
                        e.get("stroke") for e in root.iter() if e.get("stroke")}
                    self.assertLessEqual(colours, used)
            self.assertEqual(sorted(os.listdir(out)), ["menu.svg", "pair.svg", "title.svg"])


if __name__ == "__main__":
    unittest.main()
