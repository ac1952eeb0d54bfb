"""Drives the real duelsort binary in real terminal emulators on a private X server.

Each test file starts one Xvfb (on a display it picks with -displayfd, so that tests running at the
same time never share one) and then one emulator window at a time, 80x25 (or larger, where an
emulator's window is set in pixels), running a small shell script in a fresh directory, with what
the window needs beside it (a session bus, an ssh server) started for it and ended with it. Keys
are pressed through the X server's XTEST extension with xdotool after the window has the input
focus, so the emulator itself turns each key into the bytes it sends. What the emulator shows is
read back from screenshots (ImageMagick's `import`):

- Before the program starts, the script draws a calibration screen: a block of one colour over
  rows 2-24 and columns 2-79 gives the cell grid, wherever a menu bar or a larger window puts it;
  swatches of the 16 colours give the emulator's own palette; every printable ASCII character and
  the box lines give the glyphs that `Screen.text` reads cells back with (each cell is cut to its
  ink and matched against them).
- The script then takes `stty -g`, runs the program, records its exit status and `stty -g` again,
  and leaves an interactive shell behind, as a user's terminal would have.

Every process is ended by its own id when the window or the server closes.
"""

import atexit
import collections
import getpass
import os
import shlex
import shutil
import signal
import socket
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



def config_home(home):
    """Where programs given the private home `home` keep their configuration."""
    return os.path.join(home, ".config")


def private_home(home):
    """HOME and the XDG configuration and cache directories, made under `home`."""
    dirs = {"HOME": home, "XDG_CONFIG_HOME": config_home(home),
            "XDG_CACHE_HOME": os.path.join(home, ".cache")}
    for path in dirs.values():
        os.makedirs(path, 0o700, exist_ok=True)
    return dirs


# Nothing this module starts may write into the user's home (kitty makes ~/.config/kitty even for
# --version, Mesa keeps a shader cache in ~/.cache): the X server, the tools and the version
# queries get a home of this process's own, removed when it exits, and each window one of its own.
_HOME = tempfile.mkdtemp(prefix="duelsort-home-")
atexit.register(shutil.rmtree, _HOME, ignore_errors=True)
os.environ.update(private_home(_HOME))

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


def calibration_screen(mono=False):
    """The bytes the script shows before the program starts (see the module's notes). `mono`:
    for a terminal without colours, the block and the glyphs in reverse video, and no swatches."""
    block, glyphs, done = ("0;7", "0;7", "0") if mono else ("37;41", "97;41", "42")
    out = ["\x1b[?25l\x1b[0m\x1b[H\x1b[2J"]
    for row in range(2, 25):
        out.append(f"\x1b[{row};2H\x1b[{block}m" + " " * 78)
    for k in range(0 if mono else 16):
        sgr = 40 + k if k < 8 else 100 + k - 8
        out.append(f"\x1b[{SWATCH_ROW};{SWATCH_COLUMN + 2 * k}H\x1b[{sgr}m  ")
    for k in range(0, len(GLYPHS), ATLAS_WIDTH):
        row = ATLAS_ROW + k // ATLAS_WIDTH
        out.append(f"\x1b[{row};{ATLAS_COLUMN}H\x1b[{glyphs}m" + GLYPHS[k:k + ATLAS_WIDTH])
    # Drawn last: once it shows (and two screenshots agree), the whole screen is there.
    out.append(f"\x1b[{DONE_MARK[0]};{DONE_MARK[1]}H\x1b[{done}m \x1b[0m\x1b[1;1H")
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
    """Where the cells of an 80x25 screen lie in a screenshot, found from the calibration block
    wherever the window has it: a window larger than 80x25 leaves it off the image's centre, a
    menu bar or a tool bar moves it down."""

    def __init__(self, image):
        first = None
        for x, y in self.starts(image):
            try:
                self.measure(image, x, y)
                return
            except ValueError as e:
                first = first or e
        raise first

    @staticmethod
    def starts(image):
        """The image's centre, then points over its top left, where a larger window has it."""
        yield image.width // 2, image.height // 2
        for fy in range(1, 8):
            for fx in range(1, 8):
                yield image.width * fx // 16, image.height * fy // 16

    def measure(self, image, cx, cy):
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
            raise ValueError(f"no calibration block: {width}x{height} pixels at ({cx}, {cy})")
        self.cell_w, self.cell_h = width // 78, height // 23
        self.x0, self.y0 = left - self.cell_w, top - self.cell_h
        # A plain stretch that happens to measure so is no block: the cells around it differ.
        for row, column in ((1, 40), (12, 1), (12, 80), (25, 40)):
            px, py = self.cell(row, column)
            px, py = px + self.cell_w // 2, py + self.cell_h // 2
            if not (0 <= px < image.width and 0 <= py < image.height) or \
                    image.pixel(px, py) == block:
                raise ValueError(f"no calibration block around ({cx}, {cy})")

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
        # Ink in the cell's first pixel column alone is no glyph but what the cell to the left
        # overhangs: qtermwidget draws its cursor a pixel wider than the cell.
        if ink.blank() or ink.columns_with_ink() == [0]:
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
    # The terminal's size, in rows and columns; None where the window is given in pixels.
    size = (25, 80)
    # Whether the window can be given the title that finds it; else it is found by its process.
    titled = True
    # Whether the terminal has no colours (the calibration screen is drawn in reverse video).
    mono = False

    def argv(self, script, title, config):
        raise NotImplementedError

    def version(self):
        out = subprocess.run([self.binary, "--version"], capture_output=True, text=True)
        return (out.stdout or out.stderr).strip().splitlines()[0]

    def environment(self, config):
        return {}

    def prepare(self, config, env):
        """Starts what one window needs beside the emulator (a session bus, a server), adding to
        its environment `env`; returns None, or why the window cannot start."""
        return None

    def cleanup(self, config):
        """Ends what `prepare` started for the window, each process by its own id."""

    def missing(self):
        if not shutil.which(self.binary):
            return f"{self.binary} is not installed (tools/install-deps test)"
        return None


class XTerm(Emulator):
    name, binary = "xterm", "xterm"

    term = "xterm"  # xterm's own default

    def __init__(self, size=(25, 80), options=(), term=None, mono=False):
        self.size = size
        self.options = list(options)  # e.g. ["-ti", "vt220"]
        self.term = term or self.term
        self.mono = mono

    def argv(self, script, title, config):
        rows, columns = self.size
        return ["xterm", "-geometry", f"{columns}x{rows}", "-T", title, "-fa", FONT, "-fs", "11",
                "-tn", self.term, "-xrm", "XTerm*cursorBlink: false"] + self.options + [
                    "-e"] + self.command(script, config)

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
               "either mode (the shapes are checked with light on dark instead)",
               "cursor_colour": "rxvt-unicode takes OSC 12 but not OSC 112, which would give it "
               "its own cursor back at the end, and answers no query of its colours (OSC 10, 12), "
               "so the program leaves its cursor's colour alone (URxvt.cursorColor shows it)"}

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
    pending = {"cursor_colour": "st's entry lists no Cs and st is not known to take OSC 12, so the "
               "program leaves its cursor's colour alone"}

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
        return {"NO_AT_BRIDGE": "1", "XDG_RUNTIME_DIR": config}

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
        return {"LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "2", "XDG_RUNTIME_DIR": config}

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
        return {"LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "2", "XDG_RUNTIME_DIR": config}


class Mlterm(Emulator):
    name, binary = "mlterm", "mlterm"
    pending = {
        "block_cursor_colour": "mlterm draws its block cursor as its cell in reverse video, in "
        "its own palette's light grey, and the colour that would change it (cursor_bg_color) "
        "can be neither asked nor given back, so the block is checked to show on black",
        "truecolor": "mlterm rounds 24-bit colours to its 256-colour palette (AA as AF) and shows "
        "some cells of 000000 in its default background; it does not set COLORTERM itself, so "
        "the program gives it 16 colours",
    }

    def __init__(self, colours=()):
        self.colours = list(colours)  # e.g. ["--fg=white", "--bg=black"]; default its own

    def argv(self, script, title, config):
        # mlterm reads its anti-aliased fonts from ~/.mlterm/aafont.
        os.makedirs(os.path.join(config, ".mlterm"), exist_ok=True)
        with open(os.path.join(config, ".mlterm", "aafont"), "w") as f:
            f.write(f"DEFAULT={FONT}\nISO10646_UCS4_1={FONT}\n")
        # At 15 or 16 pixels the font's double lines come out in a paler blue than their glyph.
        return ["mlterm", "-g", "80x25", "-T", title, "--sb=false", "-w", "17"] + \
            self.colours + ["-e", "sh", script]

    def version(self):
        return super().version().split("\n")[0].strip()


class Konsole(Emulator):
    """konsole in a window of its own (--separate), through Qt's X11 platform, with its tool bar
    left in place above the terminal."""

    name, binary = "konsole", "konsole"

    def argv(self, script, title, config):
        profile = ["TerminalColumns=80", "TerminalRows=25", f"Font={FONT},11",
                   "ShowTerminalSizeHint=false", f"LocalTabTitleFormat={title}",
                   f"RemoteTabTitleFormat={title}", "BlinkingCursorEnabled=false"]
        return ["konsole", "--nofork", "--separate", "--hide-menubar", "--hide-tabbar",
                "--notransparency"] + [a for p in profile for a in ("-p", p)] + [
                    "-e", "sh", script]

    def environment(self, config):
        return qt_environment(config)

    def version(self):
        return "konsole " + package_version("konsole")


class QTerminal(Emulator):
    """qterminal, whose window is set in pixels: larger than 80x25, with its menu bar."""

    name, binary = "qterminal", "qterminal"
    size = None
    titled = False

    def argv(self, script, title, config):
        settings = os.path.join(config_home(config), "qterminal.org")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "qterminal.ini"), "w") as f:
            f.write(f"[General]\nfontFamily={FONT}\nfontSize=11\nMenuVisible=true\n"
                    "HideTabBarWithOneTab=true\nshowTerminalSizeHint=false\nAskOnExit=false\n"
                    "SaveSizeOnExit=false\nSavePosOnExit=false\nScrollbarPosition=0\n"
                    "highlightCurrentTerminal=false\n"
                    "[MainWindow]\nfixedSize=@Size(1000 700)\n")
        return ["qterminal", "-e", "sh " + shlex.quote(script)]

    def environment(self, config):
        return qt_environment(config)

    def version(self):
        return "qterminal " + package_version("qterminal") + ", qtermwidget " + \
            package_version("libqtermwidget5-1")


class GnomeTerminal(Emulator):
    """GNOME Terminal, with its menu bar, on a session bus of its own: the terminal's server is
    started by that bus and ends with it."""

    name, binary = "gnome-terminal", "gnome-terminal"

    def __init__(self):
        self.buses = {}

    def missing(self):
        return super().missing() or (None if shutil.which("dbus-daemon") else
                                     "dbus-daemon is not installed (tools/install-deps test)")

    def argv(self, script, title, config):
        return ["gnome-terminal", "--wait", "--show-menubar", "--geometry=80x25",
                "--title", title, "--", "sh", script]

    def environment(self, config):
        return {"NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory", "GIO_USE_VFS": "local",
                "XDG_RUNTIME_DIR": config, "XDG_DATA_HOME": config}

    def prepare(self, config, env):
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + os.path.join(config, "bus")],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        self.buses[config] = bus
        address = bus.stdout.readline().decode().strip()
        if not address:
            return "dbus-daemon did not start: " + bus.stderr.read().decode(errors="replace")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        return None

    def cleanup(self, config):
        bus = self.buses.pop(config, None)
        if bus is not None:
            # What the bus started (the terminal's server, the desktop portals) left it for init
            # but is still in its process group: the group is ended, then the bus.
            stop_group(bus.pid)
            stop(bus)
            bus.stdout.close()
            bus.stderr.close()

    def version(self):
        out = subprocess.run(["gnome-terminal", "--version"], capture_output=True, text=True)
        return out.stdout.strip().lstrip("# ")


class ScreenInXTerm(XTerm):
    """GNU screen in an xterm, with no configuration but no start-up message and no login
    records: the program runs in screen's window."""

    name, binary = "screen", "screen"
    pending = {"truecolor": "GNU screen 4.9 has no 24-bit colours, so the program gives it 16 "
               "colours whatever COLORTERM (the outer terminal's) says",
               "cursor_colour": "GNU screen's entries list no Cs: the program leaves the cursor's "
               "colour alone inside it"}

    def command(self, script, config):
        sockets = os.path.join(config, "screens")
        os.makedirs(sockets, 0o700, exist_ok=True)
        rc = os.path.join(config, "screenrc")
        with open(rc, "w") as f:
            f.write("startup_message off\ndeflogin off\nvbell off\n")
        return ["env", "SCREENDIR=" + sockets, "screen", "-c", rc, "-S", "duelsort", "sh",
                script]

    def cleanup(self, config):
        # A screen whose terminal has gone stays detached: it is told to quit.
        sockets = os.path.join(config, "screens")
        if os.path.isdir(sockets):
            subprocess.run(["screen", "-S", "duelsort", "-X", "quit"], capture_output=True,
                           env=dict(os.environ, SCREENDIR=sockets))

    def version(self):
        out = subprocess.run(["screen", "--version"], capture_output=True, text=True)
        return out.stdout.strip() + " in " + super().version()

    def missing(self):
        return super().missing() or (None if shutil.which("xterm") else
                                     "xterm is not installed (tools/install-deps test)")


class SshInXTerm(XTerm):
    """ssh to 127.0.0.1 in an xterm: a private sshd, listening on 127.0.0.1 only with a host key
    and configuration of its own, takes a key made for the test and runs the window's script."""

    name, binary = "ssh", "ssh"
    SSHD = "/usr/sbin/sshd"

    def __init__(self):
        super().__init__()
        self.servers, self.logins = {}, {}
        self.refused = None  # why a login gets no terminal here, once a window has found out

    def missing(self):
        for tool in ("xterm", "ssh", "ssh-keygen", self.SSHD):
            if not shutil.which(tool):
                return f"{tool} is not installed (tools/install-deps test)"
        return None

    def prepare(self, config, env):
        if self.refused:
            return self.refused
        keys = os.path.join(config, "ssh")
        os.mkdir(keys, 0o700)
        for name in ("host", "login"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "duelsort-test",
                            "-f", os.path.join(keys, name)], check=True, capture_output=True)
        shutil.copy(os.path.join(keys, "login.pub"), os.path.join(keys, "authorized_keys"))
        port = free_port()
        with open(os.path.join(keys, "sshd_config"), "w") as f:
            f.write(f"ListenAddress 127.0.0.1:{port}\nHostKey {keys}/host\n"
                    f"AuthorizedKeysFile {keys}/authorized_keys\nPidFile none\n"
                    "AuthenticationMethods publickey\nPasswordAuthentication no\n"
                    "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                    "PermitRootLogin prohibit-password\nPrintMotd no\nPrintLastLog no\n"
                    "X11Forwarding no\nAllowTcpForwarding no\nAllowAgentForwarding no\n"
                    "PermitTTY yes\nLogLevel ERROR\n")
            # The login's shell would read the user's start-up files (~/.bashrc) and what they
            # run would write there: the session gets the window's home instead.
            f.write("SetEnv " + " ".join(f"{k}={v}" for k, v in private_home(config).items()) +
                    "\n")
        with open(os.path.join(keys, "host.pub")) as f:
            host_key = " ".join(f.read().split()[:2])
        with open(os.path.join(keys, "known_hosts"), "w") as f:
            f.write(f"[127.0.0.1]:{port} {host_key}\n")
        sshd = [self.SSHD, "-D", "-e", "-f", os.path.join(keys, "sshd_config")]
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            # sshd as root wants its privilege separation directory, which the system's service
            # makes: here it is made on a /run of the server's own.
            sshd = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs -o mode=0755 tmpfs /run && mkdir /run/sshd && exec \"$@\"",
                    "sh"] + sshd
        log = open(os.path.join(keys, "sshd.log"), "w+b")
        server = subprocess.Popen(sshd, stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT, start_new_session=True)
        self.servers[config] = (server, log)
        deadline = time.monotonic() + 10
        while not port_open(port):
            if server.poll() is not None or time.monotonic() > deadline:
                log.seek(0)
                return "the private sshd did not start: " + \
                    log.read().decode(errors="replace").strip()[-400:]
            time.sleep(0.02)
        self.logins[config] = [
            "ssh", "-F", "/dev/null", "-p", str(port), "-i", os.path.join(keys, "login"),
            "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes",
            "-o", "UserKnownHostsFile=" + os.path.join(keys, "known_hosts"),
            "-o", "LogLevel=ERROR", "-t", getpass.getuser() + "@127.0.0.1"]
        self.refused = self.login_without_terminal(config)
        return self.refused

    def login_without_terminal(self, config):
        """Why a login gets no terminal from the private sshd (one that is not root may be unable
        to give it one), or None when it does; found in a second or two, where the window would
        wait for its screen in vain."""
        login = self.logins[config]
        try:
            out = subprocess.run(login[:-2] + ["-tt", login[-1], "tty"], capture_output=True,
                                 stdin=subprocess.DEVNULL, timeout=20)
        except subprocess.TimeoutExpired:
            return "an ssh -t login to the private sshd did not end within 20 s"
        if out.returncode == 0 and out.stdout.startswith(b"/dev/"):
            return None
        said = (out.stderr + out.stdout).decode(errors="replace").strip()
        log = self.servers[config][1]
        log.seek(0)
        # The server's own last line says why (a chown of the terminal refused to a user).
        logged = log.read().decode(errors="replace").strip().splitlines()
        reason = " ".join(filter(None, [said, logged[-1] if logged else ""]))[-300:]
        return (f"an ssh -t login to the private sshd (run as {getpass.getuser()}) gets no "
                f"terminal: {reason or f'exit status {out.returncode}'}")

    def command(self, script, config):
        return self.logins[config] + ["sh " + shlex.quote(script)]

    def cleanup(self, config):
        self.logins.pop(config, None)
        server, log = self.servers.pop(config, (None, None))
        if server is not None:
            stop(server)
            log.close()

    def version(self):
        out = subprocess.run([self.SSHD, "-V"], capture_output=True, text=True)
        return out.stderr.strip().split(",")[0] + " in " + super().version()


def processes_with_home(home):
    """The ids of this user's processes that run with HOME=`home`: what a window started, and what
    that started in turn, whatever process group or parent it has now."""
    marker = b"HOME=" + os.fsencode(home)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue  # another user's, or gone
    return found


def stop_group(group, grace=3.0):
    """Ends a process group that this module started: SIGTERM, then SIGKILL after `grace`."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(group, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + grace
        while group_runs(group) and time.monotonic() < deadline:
            time.sleep(0.02)
        if not group_runs(group):
            return


def group_runs(group):
    """Whether a process of the group still runs (its ended members may wait a while for init to
    reap them)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


def qt_environment(config):
    return {"QT_QPA_PLATFORM": "xcb", "XDG_DATA_HOME": config, "XDG_RUNTIME_DIR": config,
            "QT_ACCESSIBILITY": "0"}


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True,
                          text=True).stdout.strip() or "(version unknown)"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


SCRIPT = r"""#!/bin/sh
# Runs in the emulator: the calibration screen, then (once the test says so) the program, then an
# interactive shell, as a user's terminal would have after the program ends.
dir=$(dirname "$0")
cd "$dir/work" || exit 1
echo $$ > "$dir/script.pid"
cat "$dir/calibration"
read go < "$dir/go"
stty size > "$dir/size"
printf '%s\n' "$TERM" > "$dir/term"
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
            f.write(calibration_screen(emulator.mono))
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
                           SHELL="/bin/sh", ENV="")
        process_env.update(private_home(self.config))
        process_env.update(emulator.environment(self.config))
        self.log = open(os.path.join(self.dir, "emulator.log"), "w+b")
        self.process = None
        self.unavailable = emulator.prepare(self.config, process_env)
        if self.unavailable is None:
            self.process = subprocess.Popen(emulator.argv(script, self.title, self.config),
                                            cwd=self.work, env=process_env,
                                            stdin=subprocess.DEVNULL, stdout=self.log,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        self.window = None
        self.grid = None
        self.glyphs = None
        self.palette = None

    # --- start-up --------------------------------------------------------------------------
    def start(self, timeout=60.0):
        """Waits for the window and the calibration screen, then lets the program run. Returns
        None, or why the emulator could not start."""
        if self.unavailable is not None:
            return self.unavailable
        deadline = time.monotonic() + timeout
        while self.window is None:
            if self.process.poll() is not None:
                return f"{self.emulator.name} exited with status {self.process.returncode}: " + \
                    self.log_tail()
            if time.monotonic() > deadline:
                return f"no {self.emulator.name} window within {timeout:.0f} s: " + \
                    self.log_tail()
            by = ["--name", self.title] if self.emulator.titled else [
                "--pid", str(self.process.pid)]
            out = self.x.run("xdotool", "search", "--onlyvisible", *by,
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
        if self.process is not None:
            stop(self.process)
        self.emulator.cleanup(self.config)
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
        # What the window's programs started and left to run on (a session bus that X11's
        # autolaunch made, a desktop daemon it woke) writes into the window's home after it has
        # gone, so the tree would come back: each is ended first, found by that home.
        for attempt in range(2):
            stragglers = processes_with_home(self.config)
            for pid in stragglers:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            harness.wait(lambda: not processes_with_home(self.config),
                         f"processes of {self.emulator.name}'s window did not end: {stragglers}")
            shutil.rmtree(self.dir, ignore_errors=True)
            if not os.path.exists(self.dir):
                return
        left = [os.path.join(d, f) for d, _, files in os.walk(self.dir) for f in files][:5]
        raise AssertionError(f"{self.dir} could not be removed: {left}")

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
