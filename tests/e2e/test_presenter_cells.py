"""The presenter's bytes leave a terminal showing exactly the screen, frame after frame.

presenter_drive runs the presenter through a seeded random run of screen changes (texts in every
colour, blinking and bright, blanks of other foregrounds over other backgrounds, the cursor shown,
hidden and moved, a return from a stop, a terminal too small and large enough again) for the
profile of a terminfo entry, and prints every frame's bytes with the screen they must leave. Each
frame is fed to pyte, a terminal emulator, and every cell is compared: the glyph, the background,
and the foreground, brightness and blink of a cell that is not blank; without colours, bold, blink
and reverse video. The shown cursor must stand on the console cursor.

The same frames also go to a real terminal, a tmux pane, for the profiles that erase the most,
and its capture is compared after each frame.

The emulator is strict where terminals differ: an entry without bce erases to the default colours,
and the bytes must never lean on what a terminal does with a pending wrap after column 80 (a
relative move, an erase or a character written there).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

try:
    import pyte
except ImportError:  # Debian's module under a Python that does not look there
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

DRIVE = os.environ.get("DUELSORT_PRESENTER_DRIVE", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "tests", "presenter_drive"))
ROWS, COLUMNS = 25, 80
ANSI = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
VGA = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
       "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]
COLOUR, TRUECOLOR, MONO = 0, 1, 2  # the presenter's ColourMode


def ansi_index(pc):  # PC colours put blue in bit 0 and red in bit 2
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)


class Strict(pyte.Screen):
    """A terminal that keeps blink (as `italics`, which the presenter never uses), tells bright
    colours apart from bold, erases to the default colours without bce and refuses anything that
    hangs on a pending wrap."""

    def __init__(self, bce):
        super().__init__(COLUMNS, ROWS)
        self.bce = bce
        self.faults = []

    def _pending(self, what):
        if self.cursor.x >= self.columns:
            self.faults.append(f"{what} at a pending wrap (row {self.cursor.y + 1})")

    def select_graphic_rendition(self, *attrs):
        attrs = list(attrs) or [0]
        c = self.cursor.attrs
        while attrs:
            a = attrs.pop(0)
            if a == 0:
                c = self.default_char
            elif a in (1, 22):
                c = c._replace(bold=a == 1)
            elif a in (5, 25):
                c = c._replace(italics=a == 5)
            elif a in (7, 27):
                c = c._replace(reverse=a == 7)
            elif 30 <= a <= 37:
                c = c._replace(fg=ANSI[a - 30])
            elif 90 <= a <= 97:
                c = c._replace(fg="bright" + ANSI[a - 90])
            elif 40 <= a <= 47:
                c = c._replace(bg=ANSI[a - 40])
            elif a in (38, 48) and len(attrs) >= 4 and attrs[0] == 2:
                rgb = "%02x%02x%02x" % tuple(attrs[1:4])
                del attrs[:4]
                c = c._replace(**{"fg" if a == 38 else "bg": rgb})
            else:
                self.faults.append(f"SGR {a} not expected")
        self.cursor.attrs = c

    def _erased(self):
        if not self.bce:
            return self.default_char
        return self.default_char._replace(bg=self.cursor.attrs.bg)

    def erase_characters(self, count=None):
        self._pending("ECH")
        line = self.buffer[self.cursor.y]
        for x in range(self.cursor.x, min(self.cursor.x + (count or 1), self.columns)):
            line[x] = self._erased()

    def erase_in_line(self, how=0, private=False):
        self._pending("EL")
        if how != 0:
            self.faults.append(f"EL {how} not expected")
        line = self.buffer[self.cursor.y]
        for x in range(self.cursor.x, self.columns):
            line[x] = self._erased()

    def erase_in_display(self, how=0, private=False):
        if how != 2:
            self.faults.append(f"ED {how} not expected")
        for y in range(self.lines):
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self._erased()

    def cursor_forward(self, count=None):
        self._pending("CUF")
        super().cursor_forward(count)

    def cursor_back(self, count=None):
        self._pending("CUB")
        super().cursor_back(count)

    def cursor_up(self, count=None):
        self._pending("CUU")
        super().cursor_up(count)

    def cursor_down(self, count=None):
        self._pending("CUD")
        super().cursor_down(count)

    def draw(self, data):
        for ch in data:
            self._pending(f"the character {ch!r}")
            super().draw(ch)

    def linefeed(self):
        self.faults.append("a line feed (the screen would scroll)")
        super().linefeed()


def run_drive(term, seed, frames, mode="colour", charset="utf8"):
    out = subprocess.run([DRIVE, term, str(seed), str(frames), mode, charset], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    profile = [int(v) for v in out[0].split()]
    glyphs = [bytes.fromhex(g).decode("utf-8") for g in out[1].split()]
    return profile, glyphs, out[2:]


def cell_faults(screen, cells, profile, glyphs):
    colours, _, _, _, _, mono_bold, mono_reverse, mono_blink = profile
    faults = []
    for r in range(ROWS):
        line = screen.buffer[r]
        for c in range(COLUMNS):
            i = 2 * (r * COLUMNS + c)
            code, attribute = cells[i], cells[i + 1]
            fg, bg, blink = attribute & 15, (attribute >> 4) & 7, attribute & 0x80 != 0
            blank = code in (0, 32)
            got = line[c]
            if colours == MONO:
                want = {"data": glyphs[code], "fg": "default", "bg": "default",
                        "reverse": mono_reverse and bg != 0}
                if not blank:
                    want.update(bold=mono_bold and fg >= 8, italics=mono_blink and blink)
            else:
                want = {"data": glyphs[code], "reverse": False}
                if colours == TRUECOLOR:
                    want["bg"] = VGA[bg]
                    if not blank:
                        want.update(fg=VGA[fg], italics=blink, bold=False)
                else:
                    want["bg"] = ANSI[ansi_index(bg)]
                    if not blank:
                        name = ANSI[ansi_index(fg & 7)]
                        want.update(fg=("bright" + name) if fg >= 8 else name, italics=blink,
                                    bold=False)
            for key, value in want.items():
                if getattr(got, key) != value:
                    faults.append(f"row {r + 1} column {c + 1} (code {code}, attribute "
                                  f"{attribute:#04x}): {key} {getattr(got, key)!r}, not {value!r}")
    return faults


def check_run(test, term, seed, frames=100, mode="colour", charset="utf8"):
    profile, glyphs, lines = run_drive(term, seed, frames, mode, charset)
    screen = Strict(bce=profile[2] == 1)
    stream = pyte.ByteStream(screen)
    for n, line in enumerate(lines):
        raw, cells, row, column, shape, rows, columns = line.split(" ")
        raw, cells = bytes.fromhex(raw), bytes.fromhex(cells)
        row, column, shape, rows, columns = int(row), int(column), int(shape), int(rows), int(columns)
        where = f"{term} {mode} {charset}, seed {seed}, frame {n}"
        if (screen.lines, screen.columns) != (rows, columns):
            screen.resize(rows, columns)
        stream.feed(raw)
        test.assertEqual(screen.faults, [], where)
        if rows < ROWS or columns < COLUMNS:
            text = f"Terminal is {columns}x{rows}; DUELSORT needs 80x25"[:columns]
            test.assertEqual(screen.display[0].rstrip(), text, where)
            test.assertTrue(all(not l.strip() for l in screen.display[1:]), where)
            test.assertTrue(screen.cursor.hidden, where)
            continue
        faults = cell_faults(screen, cells, profile, glyphs)
        test.assertEqual(faults[:5], [], f"{where}: {len(faults)} cells wrong")
        if shape == 0:
            test.assertTrue(screen.cursor.hidden, f"{where}: the cursor is shown")
        else:
            test.assertFalse(screen.cursor.hidden, f"{where}: the cursor is hidden")
            test.assertEqual((screen.cursor.y + 1, screen.cursor.x + 1),
                             (row, min(column, COLUMNS)), f"{where}: the cursor")
            # A cell that shows the cursor on the screen shows it on the terminal too, where the
            # cursor is drawn in the colours of the cell under it.
            i = 2 * ((row - 1) * COLUMNS + min(column, COLUMNS) - 1)
            if profile[0] != MONO and cells[i + 1] & 15 != (cells[i + 1] >> 4) & 7:
                under = screen.buffer[row - 1][min(column, COLUMNS) - 1]
                test.assertNotEqual(under.fg, under.bg, f"{where}: the cursor cannot be seen")


# Writes the frames of a file (one hex line each) to the terminal one at a time: frame k when the
# file go-k appears, then sets the pane's title to its number, which tmux takes in order after it.
FEEDER = """import os, sys, time
frames = open(sys.argv[1]).read().split()
out = os.fdopen(1, "wb", buffering=0)
for k, frame in enumerate(frames):
    while not os.path.exists(os.path.join(sys.argv[2], "go-%d" % k)):
        time.sleep(0.002)
    out.write(bytes.fromhex(frame[1:]) + b"\\x1b]2;f%d\\x07" % k)
time.sleep(100000)
"""


def tmux_look(code, attribute, profile):
    """What tmux's capture shows of a cell, as harness.seen() gives it."""
    colours, _, _, _, _, mono_bold, mono_reverse, mono_blink = profile
    fg, bg, blink = attribute & 15, (attribute >> 4) & 7, attribute & 0x80 != 0
    if colours == MONO:
        look = (None, None, mono_bold and fg >= 8, mono_blink and blink, mono_reverse and bg != 0)
    elif colours == TRUECOLOR:
        rgb = lambda c: tuple(int(VGA[c][i:i + 2], 16) for i in (0, 2, 4))
        look = (rgb(fg), rgb(bg), False, blink, False)
    else:
        look = (ansi_index(fg & 7) + (8 if fg >= 8 else 0), ansi_index(bg), False, blink, False)
    return harness.seen(" " if code in (0, 32) else "x", look)


def check_run_in_tmux(test, term, seed, frames, mode="colour"):
    profile, glyphs, lines = run_drive(term, seed, frames, mode)
    work = tempfile.mkdtemp(prefix="duelsort-cells-")
    try:
        with open(os.path.join(work, "frames"), "w") as f:
            f.write("\n".join("x" + line.split(" ")[0] for line in lines))
        with open(os.path.join(work, "feed.py"), "w") as f:
            f.write(FEEDER)
        with harness.Session(program=sys.executable, args=[os.path.join(work, "feed.py"),
                             os.path.join(work, "frames"), work]) as s:
            for n, line in enumerate(lines):
                _, cells, row, column, shape, rows, columns = line.split(" ")
                cells = bytes.fromhex(cells)
                open(os.path.join(work, f"go-{n}"), "w").close()
                harness.wait(lambda: s.pane_value("pane_title") == f"f{n}",
                             f"tmux did not take frame {n}", interval=0.002)
                if int(rows) < ROWS or int(columns) < COLUMNS:
                    continue
                where = f"tmux, {term} {mode}, seed {seed}, frame {n}"
                grid = s.cells(keep_blanks=True)
                wrong = []
                for r in range(ROWS):
                    for c in range(COLUMNS):
                        i = 2 * (r * COLUMNS + c)
                        want = (glyphs[cells[i]], tmux_look(cells[i], cells[i + 1], profile))
                        if c >= len(grid[r]):
                            # tmux leaves out the blanks that end a row in the look it cleared
                            # the screen to: only their glyph can be checked.
                            if want[0] != " ":
                                wrong.append(f"row {r + 1} column {c + 1}: nothing, not {want}")
                        elif grid[r][c] != want:
                            wrong.append(f"row {r + 1} column {c + 1}: {grid[r][c]}, not {want}")
                test.assertEqual(wrong[:5], [], f"{where}: {len(wrong)} cells wrong")
                if int(shape) == 0:
                    test.assertFalse(s.cursor_visible(), where)
                else:
                    test.assertTrue(s.cursor_visible(), where)
                    test.assertEqual(s.cursor(), (int(row), min(int(column), COLUMNS)), where)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Entries with and without ech, el and bce, with colours and without.
ENTRIES = [
    ("xterm-256color", "colour"), ("xterm-256color", "truecolor"), ("xterm-256color", "mono"),
    ("screen", "colour"), ("tmux-256color", "colour"), ("linux", "colour"),
    ("linux-16color", "colour"), ("rxvt-unicode", "colour"), ("xterm-kitty", "colour"),
    ("st-256color", "colour"), ("vt100", "colour"), ("vt220", "colour"), ("xterm-mono", "colour"),
]


class PresenterCells(unittest.TestCase):
    def test_every_frame_leaves_the_terminal_showing_the_screen(self):
        for term, mode in ENTRIES:
            for seed in (1, 2):
                with self.subTest(term=term, mode=mode, seed=seed):
                    check_run(self, term, seed, mode=mode)

    def test_ascii_look_alikes(self):
        for term in ("xterm-256color", "vt100"):
            with self.subTest(term=term):
                check_run(self, term, 4, charset="ascii")

    def test_tmux_shows_every_frame_too(self):
        # A real terminal (tmux has bce, ECH and EL) for the profiles that use them most.
        for term, mode in (("xterm-256color", "colour"), ("xterm-256color", "truecolor"),
                           ("xterm-256color", "mono")):
            with self.subTest(term=term, mode=mode):
                check_run_in_tmux(self, term, 5, 60, mode)

    def test_the_strict_emulator_sees_a_wrong_erase(self):
        # The check itself: an EL without bce leaves default colours, which it must report.
        screen = Strict(bce=False)
        pyte.ByteStream(screen).feed(b"\x1b[0;37;44m\x1b[H\x1b[K")
        self.assertEqual(screen.buffer[0][0].bg, "default")
        screen = Strict(bce=True)
        pyte.ByteStream(screen).feed(b"\x1b[0;37;44m\x1b[1;80Hx\x1b[K")
        self.assertTrue(screen.faults)


if __name__ == "__main__":
    unittest.main()
