"""What every real terminal emulator must show of the program: the line editor and the typical
session with real key presses, the colours and box lines in its pixels, the cursor's two shapes,
and a usable shell afterwards. Each test_emulator_*.py file runs these on one emulator, on its own
X server."""

import os
import sys
import unittest

import emulator as em

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
PROMPT = "Enter Data File Name:"
MENU = "Do you want the results to [S]creen"
ANOTHER = "Do you want another output? <Y/N>?"
REPORT = (b"DUELSORT from FRUIT.TXT\r\n\r\n"
          b"  3      Banana\r\n  2      Date\r\n  1      Apple\r\n  0      Cherry\r\n")
FIELD = (15, 47)  # where the list name is typed

# Known cells and their PC colours: (row, column, what, foreground or None, background). The
# foreground is checked where the cell holds a glyph.
TITLE_CELLS = [
    (1, 1, "the black background", None, 0),
    (4, 38, 'the red of " 1.02 "', None, 4),
    (3, 35, "DUELSORT.EXE", 15, 0),
    (15, 22, "the blue prompt field", None, 1),
    (15, 23, "the prompt's text", 15, 1),
    (2, 22, "a box line", 9, 0),
]
PAIR_CELLS = [
    (15, 29, "the processing text", None, 1),
    (18, 10, "the A label", None, 4),
    (18, 15, "the A field", 4, 7),
    (20, 10, "the B label", None, 7),
    (20, 15, "the B field", 15, 0),
    (23, 10, "Enter Choice:", 7, 0),
]


def golden(name):
    """The rows of a golden screen of the tmux tests, and its cursor (row, column) if it has
    one."""
    with open(os.path.join(GOLDEN_DIR, name + ".txt"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    cursor = None
    if lines and lines[-2].startswith("-- cursor "):
        row, column = lines[-2][len("-- cursor "):].split(",")
        cursor = (int(row), int(column))
        lines = lines[:-2]
    return (lines + [""] * 25)[:25], cursor


class EmulatorCases:
    """Mixed into a unittest.TestCase by each emulator's test file, which sets `emulator`."""

    emulator = None

    @classmethod
    def setUpClass(cls):
        reason = cls.emulator.missing()
        if reason:
            raise unittest.SkipTest(reason)
        cls.x = em.XServer()
        print(f"\n{cls.emulator.name}: {cls.emulator.version()} on Xvfb {cls.x.display}",
              file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def pending(self, check):
        """Skips a check this emulator cannot pass yet, unless DUELSORT_RUN_PENDING=1 asks to see
        whether it does now."""
        reason = self.emulator.pending.get(check)
        if reason and os.environ.get("DUELSORT_RUN_PENDING") != "1":
            self.skipTest(reason)

    def open(self, env=None, emulator=None, args=()):
        """A window at the program's list prompt (of `emulator`, else this file's), the program
        given `args`; skips the test when the emulator cannot start."""
        t = em.Terminal(self.x, emulator or self.emulator, env, args)
        self.addCleanup(t.close)
        reason = t.start()
        if reason:
            print(f"\nskipped: {reason}", file=sys.stderr)
            self.skipTest(reason)
        return t

    def at_prompt(self, t):
        screen = t.wait(lambda s: s.text(15, 23, len(PROMPT)) == PROMPT and s.text(
            2, 21, 2) == "\u2554\u2550", "the title box and the list prompt")
        rows, columns = map(int, t.file("size").split())
        if t.emulator is self.emulator and not getattr(type(self), "term_shown", False):
            type(self).term_shown = True
            print(f"\n{t.emulator.name}: TERM={t.file('term').decode().strip()}, "
                  f"{columns}x{rows}", file=sys.stderr)
        if t.emulator.size:
            self.assertEqual((rows, columns), t.emulator.size, "the terminal's size")
        else:  # a window given in pixels: the screen is drawn at its top left
            self.assertTrue(rows >= 25 and columns >= 80, f"the terminal is {columns}x{rows}")
        return screen

    def assert_screen(self, screen, name, skip=()):
        """The screenshot reads as the golden screen `name`, but for the cells in `skip`."""
        rows, _ = golden(name)
        got = screen.rows()
        for row, column in skip:
            got[row - 1] = (got[row - 1].ljust(80)[:column - 1] + " " +
                            got[row - 1].ljust(80)[column:]).rstrip()
        self.assertEqual(got, [r.rstrip() for r in rows], f"the screen differs from {name}")

    def assert_cells(self, t, screen, cells, exact):
        """Each known cell is in its PC colours: `exact` the VGA palette's own, else the entries
        of the emulator's palette (read from its calibration screen)."""
        def expected(pc):
            return em.rgb(em.VGA[pc]) if exact else t.palette[em.pc_to_ansi(pc)]
        for row, column, what, fg, bg in cells:
            with self.subTest(cell=what, row=row, column=column, exact=exact):
                ink = screen.ink(row, column)
                background = ink.background if fg is not None else screen.centre(row, column)
                self.assertEqual(background, expected(bg), f"background of {what}")
                if fg is not None:
                    self.assertFalse(ink.blank(), f"{what} shows a glyph")
                    self.assertLessEqual(em.distance(ink.far, expected(fg)), 8,
                                         f"foreground of {what}: {ink.far}")

    def assert_box_line(self, screen):
        """The title box's lines are drawn as double lines that reach the cell's edges: not blank,
        and not the ASCII look-alikes (- and |) of a plain locale."""
        def runs(values):
            groups = 0
            for k, v in enumerate(values):
                if k == 0 or v != values[k - 1] + 1:
                    groups += 1
            return groups
        horizontal = screen.ink(2, 30)
        w, h = screen.grid.cell_w, screen.grid.cell_h
        self.assertFalse(horizontal.blank(), "the top line of the box is drawn")
        self.assertEqual(runs(horizontal.rows_with_ink()), 2, "═ has two strokes")
        # Some fonts leave a pixel free at a cell's edge; the look-alikes leave far more.
        self.assertLessEqual(set(range(1, w - 1)), set(horizontal.columns_with_ink()),
                             "═ reaches both sides")
        vertical = screen.ink(5, 21)
        self.assertEqual(runs(vertical.columns_with_ink()), 2, "║ has two strokes")
        self.assertLessEqual(set(range(1, h - 1)), set(vertical.rows_with_ink()),
                             "║ reaches top and bottom")

    def answer_pairs(self, t):
        """The six pairs of fruit.txt, answered as the tmux tests answer them."""
        t.type("B")
        t.wait_text(20, 15, "Cherry")
        t.type("aBAAb")
        t.wait(lambda s: MENU in s.row(15), "the output menu")

    def finish_with_report(self, t):
        t.type("f")
        t.wait(lambda s: ANOTHER in s.row(15), "the another-output question")
        t.type("n")
        self.assertEqual(t.wait_exit(), 0, "exit status")
        with open(os.path.join(t.work, "DUELSORT.DAT"), "rb") as f:
            self.assertEqual(f.read(), REPORT)

    # --- the tests -------------------------------------------------------------------------
    def test_typical_session(self):
        """fruit.txt and Enter, six answers, F, N; the screens, the report and the exit status,
        the colours of the emulator's palette, the box lines, and the shell afterwards."""
        # kitty and alacritty set COLORTERM=truecolor for their shells; the palette is the
        # emulator's only where it is not set.
        t = self.open({"COLORTERM": None})
        prompt = self.at_prompt(t)
        self.assert_screen(prompt, "ranking_list_prompt", skip=[FIELD])
        self.assert_cells(t, prompt, TITLE_CELLS, exact=False)
        self.assert_box_line(prompt)
        t.type("fruit.txt")
        t.wait_text(*FIELD, "fruit.txt")
        t.keys("Return")
        pair = t.wait_text(23, 10, "Enter Choice:")
        self.assert_screen(pair, "ranking_first_pair")
        self.assert_cells(t, pair, PAIR_CELLS, exact=False)
        self.answer_pairs(t)
        self.finish_with_report(t)
        end = t.wait_text(12, 36, "DUELSORT")
        rows, _ = golden("ranking_end_screen")
        self.assertEqual(end.rows()[:12], [r.rstrip() for r in rows[:12]], "the end screen")
        self.assertEqual(t.file("stty-after"), t.file("stty-before"),
                         "the terminal's settings are given back")
        # The shell the terminal is left with takes a command and shows its output.
        t.wait(lambda s: s.text(13, 1, 2) == "$ ", "the shell's prompt after the program")
        t.type("echo $((40+2)) > answer; cat answer")
        t.keys("Return")
        t.wait(lambda s: "42" in [r.strip() for r in s.rows()[13:]], "the command's output")
        with open(os.path.join(t.work, "answer"), "rb") as f:
            self.assertEqual(f.read(), b"42\n")

    def test_line_editor_with_real_keys(self):
        """A name typed with mistakes and mended with the editing keys; the right list loads."""
        self.pending("line_editor")
        t = self.open()
        self.at_prompt(t)
        row, column = FIELD

        def field(text, cursor):
            # The cell under the cursor may read as anything: the cursor is drawn over it.
            def shows(s):
                got = s.text(row, column, 12)
                return all(g == w for k, (g, w) in enumerate(zip(got, text.ljust(12)))
                           if k != cursor)
            t.wait(shows, f"the name field showing {text!r}")

        t.type("zzz")
        # Not F1, F10 or F11: xfce4-terminal keeps them for help, its menu and full screen.
        t.keys("F2", "F4", "F5", "F8", "F12")  # type their texts, which are empty
        t.type("z")
        field("zzzz", 4)
        t.keys("Escape")  # clears; the wait lets it stand alone, so it is not taken as Alt
        field("", 0)
        t.type("ruit.tx")
        t.keys("Home", "Insert")
        t.type("f")  # inserted
        field("fruit.tx", 1)
        t.keys("End")  # insert mode ends
        t.type("tq")
        t.keys("Left", "Delete")
        t.type("s")
        t.keys("BackSpace")
        field("fruit.txt", 9)
        t.keys("ctrl+Left", "ctrl+Left", "Delete")  # ruit.txt
        t.keys("Insert")
        t.type("f")
        field("fruit.txt", 1)
        t.keys("ctrl+Right", "Right", "Delete")  # fruit.tt
        t.keys("Insert")
        t.type("x")
        field("fruit.txt", 8)
        t.keys("Return")
        t.wait_text(15, 29, " Processing FRUIT.TXT ")
        self.answer_pairs(t)
        self.finish_with_report(t)

    def test_keypad_enter_ends_the_line(self):
        self.pending("keypad_enter")
        t = self.open()
        self.at_prompt(t)
        t.type("fruit.txt")
        t.wait_text(*FIELD, "fruit.txt")
        t.keys("KP_Enter")
        t.wait_text(15, 29, " Processing FRUIT.TXT ")
        self.answer_pairs(t)
        self.finish_with_report(t)

    def test_keypad_arrows_move_the_cursor(self):
        """The keypad's arrows, Home and End with NumLock off (as the X server starts) move in the
        line, in the keypad's application mode too, where st and rxvt send them as SS3 forms
        that are keypad digits elsewhere."""
        t = self.open()
        self.at_prompt(t)
        row, column = FIELD
        t.type("fruit.txtq")
        t.wait_text(*FIELD, "fruit.txtq")
        t.keys("KP_Left", "Delete")
        # The cell under the cursor (the tenth) may read as anything: the cursor is drawn over it.
        t.wait(lambda s: s.text(row, column, 9) == "fruit.txt" and
               s.text(row, column + 10, 2) == "  ", "the q deleted")
        t.keys("KP_Home")
        t.type("F")  # over the f
        t.wait(lambda s: s.text(row, column, 1) == "F" and
               s.text(row, column + 2, 10) == "uit.txt   ", "the F typed over the f")
        t.keys("KP_End", "KP_Left", "KP_Right", "Return")
        t.wait_text(15, 29, " Processing FRUIT.TXT ")

    def test_exact_vga_colours_with_truecolor(self):
        self.pending("truecolor")
        t = self.open({"COLORTERM": "truecolor"})
        self.assert_cells(t, self.at_prompt(t), TITLE_CELLS, exact=True)
        t.type("fruit.txt")
        t.wait_text(*FIELD, "fruit.txt")
        t.keys("Return")
        self.assert_cells(t, t.wait_text(23, 10, "Enter Choice:"), PAIR_CELLS, exact=True)

    def test_cursor_shape_follows_insert_mode(self):
        """An underline while typing overwrites, a block while it inserts."""
        self.pending("cursor_shapes")
        self.check_cursor_shapes(self.open())

    def cursor_ink(self, screen, row, column, shape):
        """The colour the cursor is drawn in on a blank cell: an underline's ink, a block's
        middle."""
        if shape == "block":
            return screen.centre(row, column)
        ink = screen.ink(row, column)
        return None if ink.blank() else ink.far

    def test_cursor_takes_its_cells_colour(self):
        """On the PC the cursor takes its cell's foreground: at the list prompt (7 on 0) it is
        light grey, in the VGA palette's own value, whatever the terminal's own cursor is, in
        either shape; once the program has ended, the shell's cursor on a cleared screen is
        the terminal's own again, as it is where the program never ran."""
        self.pending("cursor_colour")
        self.check_cursor_colour()

    def check_cursor_colour(self, emulator=None):
        t = self.open(emulator=emulator)
        self.at_prompt(t)
        grey = em.rgb(em.VGA[7])
        black = em.rgb(em.VGA[0])
        # Where the block is the cell in reverse video, in a colour that cannot be given back,
        # it is only checked to show.
        block_shown_only = "block_cursor_colour" in self.emulator.pending
        for shape in ("underline", "block"):
            if shape == "block" and block_shown_only:
                t.wait(lambda s: (lambda c: c is not None and em.distance(c, black) > 96)(
                    self.cursor_ink(s, *FIELD, shape)), "the block cursor seen on black")
            else:
                t.wait(lambda s: (lambda c: c is not None and em.distance(c, grey) <= 24)(
                    self.cursor_ink(s, *FIELD, shape)), f"the {shape} cursor in light grey")
            t.keys("Insert")
        t.type("end")
        t.keys("Return")
        self.assertEqual(t.wait_exit(), 0, "exit status")
        after = self.own_cursor(t)
        own = self.own_cursor(self.open(emulator=emulator, args=("--version",)))
        self.assertLessEqual(em.distance(after, own), 24,
                             "the terminal's own cursor colour after the end")

    def own_cursor(self, t):
        """The cursor's colour at the shell's prompt, after the program, on a cleared screen."""
        t.wait(lambda s: any(r.startswith("$") for r in s.rows()), "the shell's prompt")
        t.type("printf '\\033[0m\\033[H\\033[2J'")
        t.keys("Return")
        screen = t.wait(lambda s: s.text(1, 1, 2) == "$ " and s.text(2, 1, 10).strip() == "",
                        "the shell's prompt on a cleared screen")
        return screen.centre(1, 3)  # what either window's cursor shape covers

    def check_cursor_shapes(self, t):
        self.at_prompt(t)

        def lit_rows(s):
            # The cursor's cell against a blank cell of the same colours on its row.
            background = s.centre(15, 70)
            pixels = s.pixels(*FIELD)
            w = s.grid.cell_w
            return [y for y in range(s.grid.cell_h)
                    if any(em.distance(p, background) > 48 for p in pixels[y * w:(y + 1) * w])]

        h = t.grid.cell_h

        def underline(s):
            rows = lit_rows(s)
            return bool(rows) and min(rows) >= h // 2

        def block(s):
            rows = lit_rows(s)
            return len(rows) >= h * 3 // 4

        t.wait(underline, "an underline cursor in overwrite mode")
        t.keys("Insert")
        t.wait(block, "a block cursor in insert mode")
        t.keys("Insert")
        t.wait(underline, "the underline again in overwrite mode")
