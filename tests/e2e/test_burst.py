"""A burst of keys decodes as if typed slowly, whatever ESCDELAY says: the Esc delay is the
terminal's silence, not the time the program takes over the keys it has read."""

import random
import unittest

import ranking_support as rs

ITEMS = rs.numbered_items(20)
_ANSWERS = random.Random(22)
ANSWERS = "".join(_ANSWERS.choice("ab") for _ in range(rs.pair_count(len(ITEMS))))

# Cursor and function keys, none of which answers a pair, typed before each answer.
SEQUENCES = (b"\x1b[A\x1bOB\x1b[1;5D\x1b[24~\x1bOP\x1b[15;2~\x1b[H\x1bOF\x1b[200~xyz\x1b[201~" +
             "é".encode())
# The terminal hands over at most 4095 bytes a read. With 89 bytes an answer the reads of the
# burst end one, two and four bytes into an answer's keys: inside ESC [ A and ESC O B, whose
# last letters would answer pairs if the Esc were settled before the rest had been read.
KEYS_BEFORE = SEQUENCES + b"\x1b[15;2~" * 2 + b"\x1b[1;5D" * 4
assert len(KEYS_BEFORE) + 1 == 89 and 4095 % 89 == 1


class Burst(rs.WorkTest):
    def setUp(self):
        super().setUp()
        rs.write_list(self.work, "items.txt", ITEMS)

    def report_of(self, keys, env=None):
        """Loads the list, writes `keys` to the terminal in one piece at the first pair, then F
        and N; returns the report file."""
        s = self.start(env=env)
        rs.start_list(s, "items.txt")
        s.wait_for(rs.CHOICE)
        s.paste(keys + b"fn")
        rs.wait_end(s, timeout=120)
        report = rs.report_lines(self.work)
        self.remove_report()
        return report

    def test_a_burst_of_sequences_gives_the_report_of_its_answers_at_any_esc_delay(self):
        expected = self.report_of(ANSWERS.encode())
        burst = b"".join(KEYS_BEFORE + answer.encode() for answer in ANSWERS)
        for delay in (None, "25", "10", "5", "1"):  # None: ESCDELAY unset, 50 ms
            with self.subTest(ESCDELAY=delay):
                self.assertEqual(self.report_of(burst, {"ESCDELAY": delay}), expected)


if __name__ == "__main__":
    unittest.main()
