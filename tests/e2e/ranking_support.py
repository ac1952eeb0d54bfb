"""Helpers shared by the ranking end-to-end tests: list files, the key dialogue, screen colours,
and golden screens.

Golden screens live in tests/e2e/golden/; run with DUELSORT_REGENERATE_GOLDEN=1 to write them
anew on purpose (then review the diff before committing).
"""

import os
import time

from harness import Session, swap_red_blue

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
REGENERATE = os.environ.get("DUELSORT_REGENERATE_GOLDEN") == "1"

PROMPT = "Enter Data File Name:"
MENU = "Do you want the results to [S]creen"
ANOTHER = "Do you want another output? <Y/N>?"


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


def start_list(session, name):
    """Types `name` at the list prompt and presses Enter."""
    session.wait_for(PROMPT)
    session.type(name)
    session.keys("Enter")


def answer_all(session, key, n):
    """Answers every pair of an n-item list with `key`, typed ahead in one burst."""
    if n >= 2:
        session.type(key * pair_count(n))


def wait_for_menu(session):
    return session.wait_for(MENU)


def report_lines(directory):
    with open(os.path.join(directory, "DUELSORT.DAT"), "rb") as f:
        return f.read()


def bell_rung(session):
    """Whether the pane has rung its bell since it started (tmux keeps a flag per window)."""
    out = session._tmux("display-message", "-p", "-t", "main", "#{window_bell_flag}").stdout
    return out.strip() == "1"


def listing_line(tally, text):
    """The ranked listing line as the file holds it: tally in three columns, blanks to column 10."""
    return f"{tally:3d}      {text}"


# --- colours ---------------------------------------------------------------------------------

pc_to_ansi = swap_red_blue


def colour_cells(session):
    """The screen as rows of (character, foreground, background), ANSI colour numbers or None for
    the terminal's default."""
    return [[(ch, look[0], look[1]) for ch, look in row] for row in session.cells()]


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
        test.assertEqual(cell_colours(grid, row, column), want,
                         f"row {row} column {column} should be {fg} on {bg}")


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
    """Gives the program a moment after the last key when nothing on the screen can say it is done
    (only used before asserting that something did NOT change)."""
    time.sleep(seconds)


def wait_rows(session, predicate, timeout=10.0, what="the expected screen"):
    """Waits until predicate(rows) holds; returns the rows."""
    return session.wait_until(predicate, what, timeout)


__all__ = ["Session"]
