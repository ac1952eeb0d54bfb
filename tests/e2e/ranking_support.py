"""Helpers shared by the end-to-end tests: a working directory with the example list, list files,
the dialogue of a session (list prompt, pairs, output menu, the end), screen colours, and golden
screens.

Golden screens live in tests/e2e/golden/; run with DUELSORT_REGENERATE_GOLDEN=1 to write them
anew on purpose (then review the diff before committing).
"""

import os
import shutil
import tempfile
import time
import unittest

from harness import BIN, Session, scratch_directory, swap_red_blue, wait

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
GOLDEN_DIR = os.path.join(HERE, "golden")
REGENERATE = os.environ.get("DUELSORT_REGENERATE_GOLDEN") == "1"

PROMPT = "Enter Data File Name:"
CHOICE = "Enter Choice:"
MENU = "Do you want the results to [S]creen"
ANOTHER = "Do you want another output? <Y/N>?"
KEY_TO_END = "Hit any key to return to system"
UNDERLINE = b"\x1b[4 q"  # the cursor shape while a line is read in overwrite mode


class WorkTest(unittest.TestCase):
    """A test with a working directory of its own, holding a copy of examples/fruit.txt; the
    directory and every session started with `start` go when the test ends."""

    def setUp(self):
        self.work = scratch_directory(self, "duelsort-work-")
        shutil.copy(os.path.join(EXAMPLES, "fruit.txt"), self.work)

    def start(self, **kwargs):
        """A Session in the working directory, closed when the test ends."""
        s = Session(cwd=self.work, **kwargs)
        self.addCleanup(s.close)
        return s

    def key_file(self, data):
        """A new file of keys for standard input (each call its own, so a table of cases can hold
        several)."""
        fd, path = tempfile.mkstemp(prefix="keys-", dir=self.work)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        return path

    def remove_report(self):
        """Removes DUELSORT.DAT, so that a second session in the directory starts as the first."""
        report = os.path.join(self.work, "DUELSORT.DAT")
        if os.path.exists(report):
            os.remove(report)


def write_list(directory, name, items, end=b"\r\n", tail=b""):
    """Writes `items` (str or bytes) as a list file, each followed by `end`; returns the path."""
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        for item in items:
            f.write((item.encode("latin-1") if isinstance(item, str) else item) + end)
        f.write(tail)
    return path


def numbered_items(n, stem="Item"):
    return [f"{stem} {k:03d}" for k in range(1, n + 1)]


def pair_count(n):
    return n * (n - 1) // 2


# --- the dialogue ------------------------------------------------------------------------------

def at_prompt(session):
    """Waits until the list prompt reads a line: the cursor shown (and, where the session keeps the
    program's bytes, in its underline shape); returns the cursor's place."""
    session.wait_for(PROMPT)
    if hasattr(session, "wait_raw"):
        session.wait_raw(lambda data: UNDERLINE + b"\x1b[?25h" in data,
                         "the underline cursor at the prompt")
    wait(session.cursor_visible, "the cursor did not show at the prompt")
    return session.cursor()


def back_at_prompt(session, message="File Not Found"):
    """Waits until the list prompt is back after the error `message` on row 20 (File Not Found,
    Over 200), the message gone; returns the rows."""
    return session.wait_until(lambda r: PROMPT in r[14] and message not in r[19],
                              what=f"the list prompt back, {message} gone")


def start_list(session, name):
    """Types `name` at the list prompt and presses Enter."""
    session.wait_for(PROMPT)
    session.type(name)
    session.keys("Enter")


def type_keys(session, keys):
    """Types `keys`, with Enter for each CR; the pairs take keys only once they are shown."""
    first, *rest = keys.split("\r")
    session.type(first)
    for part in rest:
        session.keys("Enter")
        session.wait_for(CHOICE)
        session.type(part)


def answer_all(session, key, n):
    """Answers every pair of an n-item list with `key`, typed ahead in one burst."""
    if n >= 2:
        session.type(key * pair_count(n))


def wait_for_menu(session):
    return session.wait_for(MENU)


def rank_list(session, name, items, key="a"):
    """Writes `items` as the list `name` in the session's directory, loads it, answers every pair
    with `key` and waits for the output menu; returns the rows."""
    write_list(session.cwd, name, items)
    start_list(session, name)
    answer_all(session, key, len(items))
    return wait_for_menu(session)


def choose_output(session, key, then=ANOTHER, timeout=10.0):
    """At the output menu, presses `key` (S, F or P in either case) and waits until `then` shows;
    returns the rows."""
    session.type(key)
    return session.wait_for(then, timeout)


def another_output(session, key="y"):
    """Answers Y to "another output" and waits for the output menu; returns the rows."""
    session.wait_for(ANOTHER)
    session.type(key)
    return wait_for_menu(session)


def wait_end(session, timeout=10.0):
    """Waits for the program to end and checks that it ended with status 0, as every end but a
    signal's does; returns the last screen's rows."""
    status = session.wait_exit(timeout)
    if status != 0:
        raise AssertionError(f"the program ended with status {status}; screen:\n" +
                             session.screen())
    return session.rows()


def end_session(session, key="n"):
    """Answers `key` (N, or any key but Y) to "another output" and waits for the end (status 0);
    returns the end screen's rows."""
    session.wait_for(ANOTHER)
    session.type(key)
    return wait_end(session)


def end_at_prompt(session, word="END"):
    """Types `word` (END in any case) at the list prompt and waits for the end (status 0); returns
    the end screen's rows."""
    start_list(session, word)
    return wait_end(session)


def press_until_end(session, key="x"):
    """Presses `key` until the program ends: keys typed during the short wait before the prompt
    for a key are dropped, so one press may not be enough."""
    def pressed():
        if session.ended():
            return True
        session.type(key)
        return False

    wait(pressed, "the program did not end on a key", interval=0.1)


def report_lines(directory):
    with open(os.path.join(directory, "DUELSORT.DAT"), "rb") as f:
        return f.read()


def bell_rung(session):
    """Whether the pane has rung its bell since it started (tmux keeps a flag per window)."""
    return session.pane_value("window_bell_flag") == "1"


def listing_line(tally, text):
    """The ranked listing line as the file holds it: tally in three columns, blanks to column 10."""
    return f"{tally:3d}      {text}"


def untrapped_row(number):
    """The start of the top row an Untrapped Error end leaves."""
    return f"Untrapped Error:  {number} "


# --- the printed report ----------------------------------------------------------------------

def today():
    """The date as the page header shows it."""
    return time.strftime("%m-%d-%Y")


def page_header(name, date):
    return (b" " * 35 + b"DUELSORT\r\n" + name.encode() + b" " * (69 - len(name)) +
            date.encode() + b"\r\n\r\n" + b"." * 79 + b"\r\n\r\n")


def printed_report(name, date, listing):
    """Pages of a header and up to 49 listing lines, each page closed by a form feed."""
    out = page_header(name, date)
    for count, line in enumerate(listing, start=1):
        out += line
        if count % 49 == 0:
            out += b"\x0c\r\n" + page_header(name, date)
    return out + b"\x0c\r\n"


# --- colours ---------------------------------------------------------------------------------

pc_to_ansi = swap_red_blue


# The look of the blanks the program clears the terminal to (7 on 0), as harness.Pen.look() has it.
CLEARED = (7, 0, False, False, False)
# The same without colours (NO_COLOR, or an entry that has none): the terminal's own.
CLEARED_PLAIN = (None, None, False, False, False)


def colour_cells(session, cleared=CLEARED):
    """The screen as rows of (character, foreground, background), ANSI colour numbers or None for
    the terminal's default."""
    return [[(ch, look[0], look[1]) for ch, look in row]
            for row in session.cells(keep_blanks=True, cleared=cleared)]


def cell_colours(grid, row, column):
    """(foreground, background) of the 1-based cell, as ANSI numbers."""
    cells = grid[row - 1]
    if column - 1 >= len(cells):
        return None
    _, fg, bg = cells[column - 1]
    return fg, bg


def assert_colours(test, grid, row, first, last, fg, bg):
    """Columns first..last of `row` show PC colours fg on bg."""
    want = (pc_to_ansi(fg), pc_to_ansi(bg))
    for column in range(first, last + 1):
        got = cell_colours(grid, row, column)
        if got is not None and grid[row - 1][column - 1][0] == " ":
            got, want_here = got[1], want[1]  # a blank shows only its background
        else:
            want_here = want
        test.assertEqual(got, want_here, f"row {row} column {column} should be {fg} on {bg}")


# --- golden screens --------------------------------------------------------------------------

def screen_text(rows, cursor=None):
    text = "\n".join(row.rstrip() for row in rows) + "\n"
    if cursor:
        text += f"-- cursor {cursor[0]},{cursor[1]}\n"
    return text


def check_golden(test, name, rows, cursor=None, replace=None):
    """Compares the screen with golden/<name>.txt; `replace` maps run-dependent texts (a temporary
    directory's name, today's date) to fixed stand-ins before the comparison."""
    actual = screen_text(rows, cursor)
    for old, new in (replace or {}).items():
        actual = actual.replace(old, new)
    path = os.path.join(GOLDEN_DIR, name + ".txt")
    if REGENERATE:
        os.makedirs(GOLDEN_DIR, exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(actual)
        return
    if not os.path.exists(path):
        test.fail(f"no golden screen {path}; run with DUELSORT_REGENERATE_GOLDEN=1 to make it")
    with open(path, encoding="utf-8") as f:
        expected = f.read()
    test.assertEqual(actual, expected, f"screen differs from golden {name}")


def settle(session, seconds=0.3):
    """Gives the program a moment after the last key when nothing on the screen can say it is done:
    before asserting that something did NOT change, or before a key that a wait the screen does
    not show (the short one after a Break) would drop."""
    time.sleep(seconds)


__all__ = ["Session"]


def wrapped_session(work, script, env=None):
    """A session of the program started by the shell script `script` (written in `work`), which
    gets the program as its arguments: a limit or a disposition set before the program starts."""
    path = os.path.join(work, "wrapper")
    with open(path, "w") as f:
        f.write(script)
    os.chmod(path, 0o755)
    return Session(program=path, args=[BIN], cwd=work, env=env)
