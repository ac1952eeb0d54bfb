"""Drives the real duelsort binary in real terminal emulators on a private X server.

Each test file starts one Xvfb (on a display it picks with -displayfd, so that tests running at the
same time never share one) and then one emulator window at a time, 80x25, running a small shell
script in a fresh directory. Keys are pressed through the X server's XTEST extension with xdotool
after the window has the input focus, so the emulator itself turns each key into the bytes it
sends. What the emulator shows is read back from screenshots (ImageMagick's `import`):

- Before the program starts, the script draws a calibration screen: a block of one colour over
  rows 2-24 and columns 2-79 gives the cell grid; swatches of the 16 colours give the emulator's
  own palette; every printable ASCII character and the box lines give the glyphs that
  `Screen.text` reads cells back with (each cell is cut to its ink and matched against them).
- The script then takes `stty -g`, runs the program, records its exit status and `stty -g` again,
  and leaves an interactive shell behind, as a user's terminal would have.

Every process is ended by its own id when the window or the server closes.
"""

import collections
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

import harness

BIN = harness.BIN
ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")
FONT = "DejaVu Sans Mono"

# Glyphs the calibration screen shows, and so the ones that screenshots can be read back in.
GLYPHS = "".join(chr(c) for c in range(33, 127)) + "\u2550\u2551\u2554\u2557\u255a\u255d"
ATLAS_ROW, ATLAS_COLUMN, ATLAS_WIDTH = 19, 3, 60
SWATCH_ROW, SWATCH_COLUMN = 8, 3
DONE_MARK = (24, 79)
# The exact colours of the VGA text palette, by PC colour number.
VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def rgb(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def pc_to_ansi(colour):
    return harness.swap_red_blue(colour)


def calibration_screen():
    """The bytes the script shows before the program starts (see the module's notes)."""
    out = ["\x1b[?25l\x1b[0m\x1b[H\x1b[2J"]
    for row in range(2, 25):
        out.append(f"\x1b[{row};2H\x1b[37;41m" + " " * 78)
    for k in range(16):
        sgr = 40 + k if k < 8 else 100 + k - 8
        out.append(f"\x1b[{SWATCH_ROW};{SWATCH_COLUMN + 2 * k}H\x1b[{sgr}m  ")
    for k in range(0, len(GLYPHS), ATLAS_WIDTH):
        row = ATLAS_ROW + k // ATLAS_WIDTH
        out.append(f"\x1b[{row};{ATLAS_COLUMN}H\x1b[97;41m" + GLYPHS[k:k + ATLAS_WIDTH])
    # Drawn last: once it shows (and two screenshots agree), the whole screen is there.
    out.append(f"\x1b[{DONE_MARK[0]};{DONE_MARK[1]}H\x1b[42m \x1b[0m\x1b[1;1H")
    return "".join(out).encode("utf-8")


# --- pixels ----------------------------------------------------------------------------------


def distance(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2]))


class Image:
    """An RGB screenshot: width, height and the packed pixels."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        fields, pos = [], 0
        while len(fields) < 4:  # P6, width, height, maximum, each after blanks
            while blob[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit PPM image")
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, blob[pos + 1:pos + 1 + 3 * width * height])

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def block(self, x, y, w, h):
        """The pixels of a rectangle, row by row, as (r, g, b) tuples."""
        out = []
        for yy in range(y, y + h):
            i = 3 * (yy * self.width + x)
            row = self.data[i:i + 3 * w]
            out.extend(zip(row[0::3], row[1::3], row[2::3]))
        return out

    def png(self, path):
        subprocess.run(["convert", "ppm:-", path], input=self.ppm(), check=True)

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data


class Grid:
    """Where the cells of an 80x25 screen lie in a screenshot, found from the calibration block."""

    def __init__(self, image):
        cx, cy = image.width // 2, image.height // 2
        block = image.pixel(cx, cy)
        left = cx
        while left > 0 and image.pixel(left - 1, cy) == block:
            left -= 1
        right = cx
        while right + 1 < image.width and image.pixel(right + 1, cy) == block:
            right += 1
        # Column 70 has no glyphs in it, so the block's run there is whole from row 2 to 24.
        x = left + int((right - left + 1) / 78 * 68.5)
        top = cy
        while top > 0 and image.pixel(x, top - 1) == block:
            top -= 1
        bottom = cy
        while bottom + 1 < image.height and image.pixel(x, bottom + 1) == block:
            bottom += 1
        width, height = right - left + 1, bottom - top + 1
        if width % 78 or height % 23 or width < 78 * 5 or height < 23 * 8:
            raise ValueError(f"no calibration block: {width}x{height} pixels at the centre")
        self.cell_w, self.cell_h = width // 78, height // 23
        self.x0, self.y0 = left - self.cell_w, top - self.cell_h

    def cell(self, row, column):
        """The top-left pixel of a cell, rows and columns from 1."""
        return self.x0 + (column - 1) * self.cell_w, self.y0 + (row - 1) * self.cell_h


class Ink:
    """One cell cut into background and ink. The background is the cell's commonest colour; each
    pixel's coverage is how far it lies from there towards the pixel furthest from it, on the
    channel where those two differ most, so that a glyph gives the same coverage in any colours.
    `mask` has the pixels covered more than half, `faint` those covered more than a quarter."""

    def __init__(self, pixels, w):
        self.background = collections.Counter(pixels).most_common(1)[0][0]
        self.far = max(pixels, key=lambda p: distance(p, self.background))
        self.contrast = distance(self.far, self.background)
        self.mask = self.faint = 0
        if self.contrast >= 48:
            channel = max(range(3), key=lambda c: abs(self.far[c] - self.background[c]))
            base, span = self.background[channel], self.far[channel] - self.background[channel]
            for i, p in enumerate(pixels):
                coverage = (p[channel] - base) / span
                if coverage > 0.25:
                    self.faint |= 1 << i
                    if coverage > 0.5:
                        self.mask |= 1 << i
        self.w = w
        self.h = len(pixels) // w

    def blank(self):
        return self.mask == 0

    def miss(self, other):
        """How many pixels two cells' inks differ in."""
        return (self.mask ^ other.mask).bit_count() + (self.faint ^ other.faint).bit_count()

    def rows_with_ink(self):
        return [y for y in range(self.h) if (self.mask >> (y * self.w)) & ((1 << self.w) - 1)]

    def columns_with_ink(self):
        return [x for x in range(self.w)
                if any(self.mask >> (y * self.w + x) & 1 for y in range(self.h))]


class Screen:
    """A screenshot of the emulator window, read by cells."""

    def __init__(self, image, grid, glyphs):
        self.image, self.grid, self.glyphs = image, grid, glyphs

    def pixels(self, row, column):
        x, y = self.grid.cell(row, column)
        return self.image.block(x, y, self.grid.cell_w, self.grid.cell_h)

    def ink(self, row, column):
        return Ink(self.pixels(row, column), self.grid.cell_w)

    def centre(self, row, column):
        x, y = self.grid.cell(row, column)
        return self.image.pixel(x + self.grid.cell_w // 2, y + self.grid.cell_h // 2)

    def background(self, row, column):
        return self.ink(row, column).background

    def char(self, row, column):
        ink = self.ink(row, column)
        if ink.blank():
            return " "
        best, best_miss = "?", None
        for glyph, known in self.glyphs.items():
            miss = ink.miss(known)
            if best_miss is None or miss < best_miss:
                best, best_miss = glyph, miss
        # A cell that is like no glyph (a cursor, a glyph in another font) reads as "?".
        return best if best_miss <= max(12, 2 * ink.mask.bit_count() // 3) else "?"

    def text(self, row, column, length):
        return "".join(self.char(row, column + k) for k in range(length))

    def row(self, row):
        return self.text(row, 1, 80).rstrip()

    def rows(self):
        return [self.row(r) for r in range(1, 26)]


# --- the X server ----------------------------------------------------------------------------


def stop(process, grace=3.0):
    """Ends one process that this module started: SIGTERM, then SIGKILL after `grace`."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class XServer:
    """A private Xvfb; its display number is the first free one, chosen by the server."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            raise unittest.SkipTest("Xvfb is not installed (tools/install-deps test)")
        for tool in ("xdotool", "import", "convert"):
            if not shutil.which(tool):
                raise unittest.SkipTest(f"{tool} is not installed (tools/install-deps test)")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            number = f.readline().strip()
        if not number:
            error = self.process.stderr.read().decode(errors="replace")[-400:]
            stop(self.process)
            raise unittest.SkipTest(f"Xvfb did not start: {error}")
        self.display = ":" + number.decode()

    def close(self):
        stop(self.process)
        self.process.stderr.close()

    def run(self, *args, check=True):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(args), env=env, check=check, capture_output=True, timeout=30)


# --- emulators -------------------------------------------------------------------------------


class Emulator:
    """How one emulator is started: `argv(script, title)` and its version."""

    name = ""
    binary = ""
    # Reasons, by check, why this emulator cannot pass it yet.
    pending = {}

    def argv(self, script, title, config):
        raise NotImplementedError

    def version(self):
        out = subprocess.run([self.binary, "--version"], capture_output=True, text=True)
        return (out.stdout or out.stderr).strip().splitlines()[0]

    def environment(self, config):
        return {}

    def missing(self):
        if not shutil.which(self.binary):
            return f"{self.binary} is not installed (tools/install-deps test)"
        return None


class XTerm(Emulator):
    name, binary = "xterm", "xterm"

    term = "xterm"  # xterm's own default

    def argv(self, script, title, config):
        return ["xterm", "-geometry", "80x25", "-T", title, "-fa", FONT, "-fs", "11",
                "-tn", self.term, "-xrm", "XTerm*cursorBlink: false", "-e"] + self.command(
                    script, config)

    def command(self, script, config):
        return ["sh", script]

    def version(self):
        return subprocess.run(["xterm", "-version"], capture_output=True,
                              text=True).stdout.strip()


class TmuxInXTerm(XTerm):
    """tmux, with no configuration but the status line off, in an xterm: the program runs in
    tmux's pane."""

    name, binary = "tmux", "tmux"
    # With TERM=xterm (8 colours) tmux draws bright colours as bold until xterm has answered its
    # queries; an entry with 256 colours makes the first screens as steady as the later ones.
    term = "xterm-256color"

    def command(self, script, config):
        conf = os.path.join(config, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set-option -g status off\n")
        return ["tmux", "-S", os.path.join(config, "tmux-socket"), "-f", conf, "new-session",
                "sh " + shlex.quote(script)]

    def version(self):
        out = subprocess.run(["tmux", "-V"], capture_output=True, text=True).stdout.strip()
        return out + " in " + super().version()

    def missing(self):
        return super().missing() or (None if shutil.which("xterm") else
                                     "xterm is not installed (tools/install-deps test)")

    def cleanup(self, config):
        socket = os.path.join(config, "tmux-socket")
        if os.path.exists(socket):
            subprocess.run(["tmux", "-S", socket, "kill-server"], capture_output=True)


class Urxvt(Emulator):
    name, binary = "rxvt-unicode", "urxvt"
    pending = {"cursor_shapes": "rxvt-unicode draws its cursor in its default foreground, black "
               "in its default black on white, so on the program's black field it is unseen in "
               "either mode (the shapes are checked with light on dark instead)"}

    def __init__(self, colours=()):
        self.colours = list(colours)  # e.g. ["-fg", "white", "-bg", "black"]; default its own

    def argv(self, script, title, config):
        return ["urxvt", "-geometry", "80x25", "-title", title, "+sb", "-fn",
                f"xft:{FONT}:pixelsize=15"] + self.colours + ["-e", "sh", script]

    def version(self):
        out = subprocess.run(["urxvt", "-help"], capture_output=True, text=True)
        return (out.stdout + out.stderr).strip().splitlines()[0]


class St(Emulator):
    name, binary = "st", "stterm"

    def argv(self, script, title, config):
        return ["stterm", "-g", "80x25", "-t", title, "-f", f"{FONT}:pixelsize=15", "-e", "sh",
                script]

    def version(self):
        out = subprocess.run(["stterm", "-v"], capture_output=True, text=True)
        return (out.stdout + out.stderr).strip()


class XfceTerminal(Emulator):
    name, binary = "xfce4-terminal", "xfce4-terminal"

    def argv(self, script, title, config):
        return ["xfce4-terminal", "--disable-server", "--geometry", "80x25", "--hide-menubar",
                "--hide-toolbar", "--hide-scrollbar", "--font", f"{FONT} 11", "--title", title,
                "-x", "sh", script]

    def environment(self, config):
        return {"NO_AT_BRIDGE": "1", "XDG_CONFIG_HOME": config, "XDG_CACHE_HOME": config,
                "XDG_RUNTIME_DIR": config}

    def version(self):
        vte = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libvte-2.91-0"],
                             capture_output=True, text=True).stdout.strip()
        return super().version() + f", VTE {vte}"


class Kitty(Emulator):
    name, binary = "kitty", "kitty"

    def argv(self, script, title, config):
        return ["kitty", "--config", "NONE", "-o", f"font_family={FONT}", "-o", "font_size=11",
                "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                "-o", "remember_window_size=no", "-o", "shell_integration=disabled",
                "-o", "cursor_blink_interval=0", "-o", "update_check_interval=0",
                "--title", title, "sh", script]

    def environment(self, config):
        return {"LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "2", "XDG_CONFIG_HOME": config,
                "XDG_CACHE_HOME": config, "XDG_RUNTIME_DIR": config}

    def version(self):
        return " ".join(super().version().split()[:2])  # the name and the number


class Alacritty(Emulator):
    name, binary = "alacritty", "alacritty"

    def argv(self, script, title, config):
        return ["alacritty", "--config-file", "/dev/null",
                "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25",
                "-o", f"font.normal.family={FONT}", "-o", "font.size=11",
                "--title", title, "-e", "sh", script]

    def environment(self, config):
        return {"LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "2", "XDG_CONFIG_HOME": config,
                "XDG_RUNTIME_DIR": config}


SCRIPT = r"""#!/bin/sh
# Runs in the emulator: the calibration screen, then (once the test says so) the program, then an
# interactive shell, as a user's terminal would have after the program ends.
dir=$(dirname "$0")
cd "$dir/work" || exit 1
echo $$ > "$dir/script.pid"
cat "$dir/calibration"
read go < "$dir/go"
stty size > "$dir/size"
stty -g > "$dir/stty-before"
printf '\033[0m\033[H\033[2J\033[?25h'
env {env} sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$dir/program.pid" {program}
echo $? > "$dir/status.tmp"
stty -g > "$dir/stty-after"
mv "$dir/status.tmp" "$dir/status"
PS1='$ ' exec sh -i
"""


class Terminal:
    """One emulator window running the program in a fresh directory (`work`), with
    examples/fruit.txt in it; `env` is the program's environment on top of the emulator's (None
    removes a variable); `program` runs another build than the tests' own."""

    def __init__(self, xserver, emulator, env=None, args=(), program=None):
        self.x, self.emulator = xserver, emulator
        self.dir = tempfile.mkdtemp(prefix=f"duelsort-{emulator.name}-")
        self.work = os.path.join(self.dir, "work")
        self.config = os.path.join(self.dir, "config")
        os.mkdir(self.work)
        os.mkdir(self.config, 0o700)
        shutil.copy(os.path.join(EXAMPLES, "fruit.txt"), self.work)
        with open(os.path.join(self.dir, "calibration"), "wb") as f:
            f.write(calibration_screen())
        os.mkfifo(os.path.join(self.dir, "go"))
        environment = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                       "XDG_STATE_HOME": os.path.join(self.dir, "state")}
        environment.update(env or {})
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            settings = [f"-u {k}" for k, v in environment.items() if v is None] + [
                f"{k}={shlex.quote(v)}" for k, v in environment.items() if v is not None]
            f.write(SCRIPT.replace("{env}", " ".join(settings)).replace(
                "{program}", " ".join(shlex.quote(a) for a in [program or BIN] + list(args))))
        self.title = "duelsort-" + uuid.uuid4().hex[:12]
        process_env = {k: v for k, v in os.environ.items()
                       if k not in ("TMUX", "TMUX_PANE", "STY", "COLORTERM", "NO_COLOR", "TERM")}
        process_env.update(DISPLAY=xserver.display, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           HOME=self.config, SHELL="/bin/sh", ENV="")
        process_env.update(emulator.environment(self.config))
        self.log = open(os.path.join(self.dir, "emulator.log"), "w+b")
        self.process = subprocess.Popen(emulator.argv(script, self.title, self.config),
                                        cwd=self.work, env=process_env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.window = None
        self.grid = None
        self.glyphs = None
        self.palette = None

    # --- start-up --------------------------------------------------------------------------
    def start(self, timeout=60.0):
        """Waits for the window and the calibration screen, then lets the program run. Returns
        None, or why the emulator could not start."""
        deadline = time.monotonic() + timeout
        while self.window is None:
            if self.process.poll() is not None:
                return f"{self.emulator.name} exited with status {self.process.returncode}: " + \
                    self.log_tail()
            if time.monotonic() > deadline:
                return f"no {self.emulator.name} window within {timeout:.0f} s: " + \
                    self.log_tail()
            out = self.x.run("xdotool", "search", "--onlyvisible", "--name", self.title,
                             check=False).stdout.split()
            if out:
                self.window = out[-1].decode()
            else:
                time.sleep(0.1)
        self.x.run("xdotool", "windowfocus", "--sync", self.window)
        previous = None
        while True:
            image = self.image()
            try:
                grid = Grid(image)
                screen = Screen(image, grid, {})
                done = screen.centre(*DONE_MARK) != screen.centre(DONE_MARK[0], 2)
                if done and previous is not None and previous.data == image.data:
                    break
                problem = "not drawn whole"
            except ValueError as e:
                problem = str(e)
            if time.monotonic() > deadline:
                self.save(image, "calibration")
                return f"{self.emulator.name} showed no calibration screen: {problem}"
            previous = image
            time.sleep(0.05)
        self.grid, self.calibration = grid, image
        self.palette = [screen.centre(SWATCH_ROW, SWATCH_COLUMN + 2 * k) for k in range(16)]
        self.glyphs = {}
        for k, glyph in enumerate(GLYPHS):
            ink = screen.ink(ATLAS_ROW + k // ATLAS_WIDTH, ATLAS_COLUMN + k % ATLAS_WIDTH)
            self.glyphs[glyph] = ink
        with open(os.path.join(self.dir, "go"), "w") as f:
            f.write("go\n")
        return None

    def log_tail(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read().decode(errors="replace").strip()[-600:] or "(no output)"

    # --- input -----------------------------------------------------------------------------
    def keys(self, *names):
        """X key names, as xdotool takes them: Home, ctrl+Left, KP_Enter, a, B."""
        self.x.run("xdotool", "key", "--delay", "30", *names)

    def type(self, text):
        self.x.run("xdotool", "type", "--delay", "30", text)

    # --- output ----------------------------------------------------------------------------
    def image(self):
        out = self.x.run("import", "-window", self.window, "-depth", "8", "ppm:-").stdout
        return Image.from_ppm(out)

    def screen(self):
        return Screen(self.image(), self.grid, self.glyphs)

    def save(self, image, name):
        """Keeps a screenshot of a failed check in $DUELSORT_SCREENSHOTS, when that is set."""
        keep = os.environ.get("DUELSORT_SCREENSHOTS")
        if not keep:
            return "set DUELSORT_SCREENSHOTS=DIR to keep it"
        os.makedirs(keep, exist_ok=True)
        path = os.path.join(keep, f"{self.emulator.name}-{name}-{self.title[-6:]}.png")
        image.png(path)
        return path

    def wait(self, predicate, what, timeout=20.0):
        """Takes screenshots until predicate(screen) holds; returns that screen."""
        last = []

        def probe():
            last[:] = [self.screen()]
            return last[0] if predicate(last[0]) else None

        def failure():
            self.save(self.calibration, "calibration")
            path = self.save(last[0].image, "failed")
            return (f"{what} did not show in {self.emulator.name} (screenshot: {path}); "
                    "screen read as:\n" + "\n".join(last[0].rows()))

        return harness.wait(probe, failure, timeout, interval=0.05)

    def wait_text(self, row, column, text, timeout=20.0):
        return self.wait(lambda s: s.text(row, column, len(text)) == text,
                         f"{text!r} at row {row}, column {column}", timeout)

    def wait_exit(self, timeout=20.0):
        path = os.path.join(self.dir, "status")
        harness.wait(lambda: os.path.exists(path), lambda: "the program did not end; screen read "
                     "as:\n" + "\n".join(self.screen().rows()), timeout, interval=0.05)
        with open(path) as f:
            return int(f.read())

    def file(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    # --- the end ---------------------------------------------------------------------------
    def close(self):
        stop(self.process)
        cleanup = getattr(self.emulator, "cleanup", None)
        if cleanup:
            cleanup(self.config)
        # The script and the program normally end with the terminal; any left are ended here,
        # each by the id it wrote down.
        for name in ("program.pid", "script.pid"):
            try:
                pid = int(self.file(name))
            except (OSError, ValueError):
                continue
            if self.started_here(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def started_here(self, pid):
        """Whether `pid` still runs from this window's directory (so it is ours, not a reuse)."""
        try:
            return os.readlink(f"/proc/{pid}/cwd") == self.work
        except OSError:
            return False


def main():
    """Runs a test file; when every test was skipped, exits with 77 so that CTest says so."""
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    # A class that cannot start at all counts as one skip without a test run.
    if result.skipped and len(result.skipped) >= result.testsRun:
        sys.exit(77)
    sys.exit(0)
