"""A list that fills the text store while it loads ends with "Untrapped Error: " and 14, in a
working directory of any depth: the handler's own texts cost the store nothing, and how much a list
may hold does not depend on where the working directory stands."""

import os
import shutil
import tempfile
import unittest

import ranking_support as rs
from harness import Session

# Lists that fill the store a few bytes short of what the handler's texts would need.
LISTS = {
    "wide.txt": b"".join([b"x" * 510 + b"\r\n"] * 110 + [b"y" * 255 + b"\r\n"] * 6 +
                         [b"z" * 50 + b"\r\n", b"w" * 20 + b"\r\n"]),
    "long.txt": b"".join(b"%d" % k + b"t" * 9999 + b"\r\n" for k in range(3)) +
    (b"f" * 200 + b"\r\n") * 138 + b"g" * 11 + b"\r\n" + b"z" * 30 + b"\r\n",
}


class FullStoreWhileLoading(unittest.TestCase):
    def test_a_full_store_is_untrapped_error_14_at_any_depth(self):
        top = tempfile.mkdtemp(prefix="duelsort-store-")
        self.addCleanup(shutil.rmtree, top, True)
        # Working directories whose host paths differ in length by a few characters each.
        for depth in (1, 7, 10, 20, 33, 40, 120):
            where = os.path.join(top, "d" * depth)
            os.makedirs(where)
            for name, data in LISTS.items():
                with open(os.path.join(where, name), "wb") as f:
                    f.write(data)
                with self.subTest(depth=depth, list=name), Session(cwd=where) as s:
                    rs.start_list(s, name)
                    rows = s.wait_until(lambda r: "Untrapped Error" in "".join(r) or
                                        "Out of string space" in "".join(r), "the end")
                    self.assertEqual(rows[0].rstrip(), "Untrapped Error:  14", "\n".join(rows))
                    self.assertFalse(any("Out of string space" in r for r in rows))
                    self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
