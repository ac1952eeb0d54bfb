"""A list that fills the text store while it loads ends with "Untrapped Error: " and 14, however
little room the store has left and in a working directory of any depth: the handler's own texts
cost the store nothing, and how much a list may hold does not depend on where the working
directory stands."""

import os
import unittest

import ranking_support as rs
from harness import Session, scratch_directory

# Lines of 510 bytes that fill the store a few bytes short of the next one.
WIDE = b"".join([b"x" * 510 + b"\r\n"] * 110 + [b"y" * 255 + b"\r\n"] * 6 +
                [b"z" * 50 + b"\r\n", b"w" * 20 + b"\r\n"])
# Three long lines and short ones up to the brink; a last short line of `filler` bytes leaves
# from nothing to some fifty bytes of room when the line after it no longer fits.
BRINK = b"".join(b"%d" % k + b"t" * 9999 + b"\r\n" for k in range(3)) + (b"f" * 200 + b"\r\n") * 138


def brink(filler):
    return BRINK + b"g" * filler + b"\r\n" + b"z" * 30 + b"\r\n"


class FullStoreWhileLoading(unittest.TestCase):
    def setUp(self):
        self.top = scratch_directory(self, "duelsort-store-")

    def assert_untrapped_14(self, where, name, data):
        with open(os.path.join(where, name), "wb") as f:
            f.write(data)
        with Session(cwd=where) as s:
            rs.start_list(s, name)
            rows = s.wait_until(lambda r: "Untrapped Error" in "".join(r) or
                                "Out of string space" in "".join(r) or rs.CHOICE in "".join(r),
                                "the end")
            self.assertTrue(rows[0].startswith(rs.untrapped_row(14)), "\n".join(rows))
            # The whole last screen: the line alone on a cleared screen, the cursor below it.
            self.assertEqual(rs.wait_end(s), [rs.untrapped_row(14).ljust(80)] + [" " * 80] * 24)
            self.assertEqual(s.cursor(), (2, 1))

    def test_a_full_store_is_untrapped_error_14_at_any_depth(self):
        # Working directories whose host paths differ in length.
        for depth in (1, 20, 33, 120):
            where = os.path.join(self.top, "d" * depth)
            os.makedirs(where)
            with self.subTest(depth=depth, list="wide"):
                self.assert_untrapped_14(where, "wide.txt", WIDE)
            with self.subTest(depth=depth, list="brink"):
                self.assert_untrapped_14(where, "brink.txt", brink(46))

    def test_a_full_store_is_untrapped_error_14_with_any_room_left(self):
        for filler in range(30, 64, 2):
            with self.subTest(filler=filler):
                self.assert_untrapped_14(self.top, "brink.txt", brink(filler))


if __name__ == "__main__":
    unittest.main()
