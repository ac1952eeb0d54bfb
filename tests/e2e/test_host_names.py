"""Lists kept under long host names, reached through their short aliases."""

import os
import shutil
import unittest

import ranking_support as rs
from harness import BIN, Session, scratch_directory


def make_trips(directory):
    """Documents/Trips Abroad/ with two long names that share the alias stem HOLIDA."""
    trips = os.path.join(directory, "Documents", "Trips Abroad")
    os.makedirs(trips)
    rs.write_list(trips, "holiday-destinations.txt", ["Lisbon", "Kyoto"])
    rs.write_list(trips, "holiday-homes.txt", ["Cabin", "Tent", "Boat"])
    return trips


class Aliases(unittest.TestCase):
    def test_a_list_under_long_names_loads_by_its_alias_in_either_case(self):
        for typed in ("DOCUME~1\\TRIPSA~1\\HOLIDA~1.TXT", "docume~1/tripsa~1/holida~1.txt"):
            with self.subTest(typed=typed), Session() as s:
                make_trips(s.dir)
                rs.start_list(s, typed)
                rows = s.wait_for(rs.CHOICE)
                self.assertEqual(rows[14].strip(), "Processing " + typed.upper())
                self.assertEqual(rows[17][14:20], "Lisbon")
                self.assertEqual(rows[19][14:19], "Kyoto")
                s.type("b")
                rs.wait_for_menu(s)
                rs.choose_output(s, "f")
                # The report keeps the name as typed; nothing under the long names changed.
                self.assertEqual(rs.report_lines(s.dir),
                                 b"DUELSORT from " + typed.upper().encode() + b"\r\n\r\n" +
                                 b"  1      Kyoto\r\n  0      Lisbon\r\n")
                self.assertEqual(sorted(os.listdir(os.path.join(s.dir, "Documents"))),
                                 ["Trips Abroad"])
                rs.end_session(s)

    def test_names_sharing_a_stem_are_numbered_in_name_order(self):
        with Session() as s:
            make_trips(s.dir)
            rs.start_list(s, "docume~1\\tripsa~1\\holida~2.txt")
            rows = s.wait_for(rs.CHOICE)
            self.assertEqual(rows[17][14:19], "Cabin")
            self.assertEqual(rows[19][14:18], "Tent")

    def test_an_alias_number_past_the_names_is_not_found(self):
        with Session() as s:
            make_trips(s.dir)
            rs.start_list(s, "DOCUME~1\\TRIPSA~1\\HOLIDA~3.TXT")
            s.wait_for(" File Not Found ")
            rs.back_at_prompt(s)

    def test_long_names_typed_as_they_stand_keep_their_errors(self):
        cases = [
            ("Documents/Trips Abroad/holiday-destinations.txt", 64),
            ("Documents/trips.txt", 76),
            ("DOCUME~1/Trips Abroad/list.txt", 76),
            ("DOCUME~1/TRIPSA~1/holiday-destinations.txt", 64),
            ("abcdefghij.txt", 64),  # even with a host file of exactly that name
            ("DOCUME~1\\TRIPSA~1", 75),  # an alias naming a directory
        ]
        for typed, number in cases:
            with self.subTest(typed=typed), Session() as s:
                make_trips(s.dir)
                rs.write_list(s.dir, "abcdefghij.txt", ["one", "two"])
                rs.start_list(s, typed)
                self.assertEqual(rs.wait_end(s)[0][:21], rs.untrapped_row(number))


NOBODY = 65534
# Runs the program as nobody, to whom a directory of mode 0711 can be searched but not listed.
AS_NOBODY = f"""#!/bin/sh
exec setpriv --reuid={NOBODY} --regid={NOBODY} --clear-groups "$@"
"""


class UnlistableDirectory(unittest.TestCase):
    def setUp(self):
        root = os.geteuid() == 0
        if root and not shutil.which("setpriv"):
            self.skipTest("root lists every directory, and setpriv is not there to run as nobody")
        self.top = scratch_directory(self, "duelsort-unlisted-")
        os.chmod(self.top, 0o755)
        self.shared = os.path.join(self.top, "shared")
        os.mkdir(self.shared)
        self.addCleanup(os.chmod, self.shared, 0o700)
        rs.write_list(self.shared, "fruit.txt", ["Apple", "Banana"])
        os.chmod(os.path.join(self.shared, "fruit.txt"), 0o644)
        # Another user's 0711 directory for nobody; for a user who is not root, one of the user's
        # own that its owner may search but not list.
        os.chmod(self.shared, 0o711 if root else 0o311)
        self.wrapper = os.path.join(self.top, "as-nobody")
        with open(self.wrapper, "w") as f:
            f.write(AS_NOBODY if root else '#!/bin/sh\nexec "$@"\n')
        os.chmod(self.wrapper, 0o755)
        self.state = os.path.join(self.top, "state")
        os.mkdir(self.state)
        if root:
            os.chown(self.state, NOBODY, NOBODY)

    def test_the_name_as_typed_opens_and_any_other_case_is_not_found(self):
        with Session(program=self.wrapper, args=[BIN], cwd=self.shared,
                     env={"XDG_STATE_HOME": self.state}) as s:
            rs.start_list(s, "FRUIT.TXT")  # the host name is fruit.txt: without a listing,
            s.wait_for(" File Not Found ")  # no other case can be found
            rs.back_at_prompt(s)
            rs.start_list(s, "fruit.txt")
            rows = s.wait_for(rs.CHOICE)
            self.assertEqual((rows[17][14:19], rows[19][14:20]), ("Apple", "Banana"))
            s.type("b")
            rs.wait_for_menu(s)
            rs.choose_output(s, "s", then="Press Any Key")
            s.type("x")
            rs.end_session(s)


if __name__ == "__main__":
    unittest.main()
