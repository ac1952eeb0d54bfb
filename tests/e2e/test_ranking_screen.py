"""The ranked list on the screen: groups of 19, the prompts, scrolling."""

import unittest

import ranking_support as rs
from harness import Session


def run_screen_listing(test, n):
    """Loads n numbered items, answers every pair with A (so the ranking is the file order with
    tallies n-1 down to 0) and chooses S; returns the session, left running."""
    s = Session()
    try:
        rs.rank_list(s, "items.txt", rs.numbered_items(n))
    except BaseException:
        s.close()
        raise
    s.type("s")
    return s


class ScreenListing(unittest.TestCase):
    def test_nineteen_items_fill_one_group(self):
        with run_screen_listing(self, 19) as s:
            rows = s.wait_for("Press Any Key to Continue")
            rs.check_golden(self, "ranking_screen_19_group", rows)
            for k in range(1, 20):
                self.assertEqual(rows[k - 1].rstrip(), rs.listing_line(19 - k, f"Item {k:03d}"))
            self.assertEqual(rows[19].strip(), "")
            self.assertEqual(rows[20].rstrip(), "         Press Any Key to Continue")
            s.keys("F5")  # a two-character key text also ends the wait
            rows = s.wait_until(lambda r: r[23].startswith("Press Any Key to Continue  "))
            # The cursor is hidden here: where it stands cannot be seen, and is not kept.
            rs.check_golden(self, "ranking_screen_19_final", rows)
            s.keys("Space")
            rs.end_session(s)

    def test_twenty_items_put_the_last_one_under_the_first_prompt(self):
        with run_screen_listing(self, 20) as s:
            s.wait_for("Press Any Key to Continue")
            s.type("z")
            rows = s.wait_until(lambda r: r[23].startswith("Press Any Key to Continue  "))
            self.assertEqual(rows[20].rstrip(), "         Press Any Key to Continue")
            self.assertEqual(rows[21].rstrip(), rs.listing_line(0, "Item 020"))
            s.type("z")
            rs.end_session(s)

    def test_forty_five_items_scroll_in_groups(self):
        with run_screen_listing(self, 45) as s:
            s.wait_for("Item 019")
            s.type("x")
            # The second group scrolls the window: item 38 is the last line before its prompt.
            rows = s.wait_until(lambda r: any("Item 038" in row for row in r))
            rs.check_golden(self, "ranking_screen_45_second_group", rows)
            prompt = max(i for i, row in enumerate(rows) if "Press Any Key" in row)
            self.assertEqual(rows[prompt].rstrip(), "         Press Any Key to Continue")
            self.assertEqual(rows[prompt - 1].strip(), "")
            self.assertEqual(rows[prompt - 2].rstrip(), rs.listing_line(7, "Item 038"))
            self.assertEqual(rows[24].strip(), "", "row 25 never scrolls")
            s.type("x")
            rows = s.wait_until(lambda r: r[23].startswith("Press Any Key to Continue  "))
            rs.check_golden(self, "ranking_screen_45_final", rows)
            s.type("x")
            rs.end_session(s, "N")

    def test_empty_list_shows_only_the_final_prompt(self):
        with run_screen_listing(self, 0) as s:
            rows = s.wait_until(lambda r: r[23].startswith("Press Any Key to Continue  "))
            self.assertTrue(all(row.strip() == "" for row in rows[:23]))
            s.type("k")
            rs.end_session(s)


if __name__ == "__main__":
    unittest.main()
