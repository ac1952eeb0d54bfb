"""The raw bytes the program writes to its terminal, and what they may contain.

`RawSession` runs the program in a tmux pane as `harness.Session` does, with tmux's pipe-pane
copying every byte the program writes to a file. The program is held at a gate until the pipe is
in place, so nothing it writes is missed.

`tokens()` splits those bytes into text, controls and escape sequences; `classify()` names each
escape sequence after the terminfo capability it stands for, or returns None for a sequence the
presenter never makes; `Entry` reads what a terminfo entry has, so a test can tell whether a
sequence needs a capability the entry lacks.
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile

import harness

GATE = """#!/bin/sh
# Waits until the test has tmux copying the pane's output, then becomes the program.
while [ ! -e "$DUELSORT_GATE" ]; do sleep 0.01; done
unset DUELSORT_GATE
ulimit -c 0  # the crash signals sent by the tests leave no core files behind
exec "$@"
"""

class RawSession:
    """A harness.Session whose pane output is also kept byte for byte."""

    def __init__(self, args=None, env=None, job_shell=False, inside=(), **kwargs):
        """`inside`: a command the program is run through, such as a terminal multiplexer."""
        self.tools = tempfile.mkdtemp(prefix="duelsort-raw-")
        self.s = None
        try:
            gate = self._script("gate.sh", GATE)
            self.gate = os.path.join(self.tools, "go")
            self.raw_file = os.path.join(self.tools, "raw")
            environment = {"DUELSORT_GATE": self.gate}
            environment.update(env or {})
            self.s = harness.Session(program=gate,
                                     args=list(inside) + [harness.BIN] + list(args or []),
                                     env=environment, job_shell=job_shell, **kwargs)
            copy = shlex.quote(self.raw_file)
            self.s.pipe_pane(f"cat > {copy}; touch {copy}.done")
            harness.wait(lambda: os.path.exists(self.raw_file),
                         "tmux did not start copying the pane", interval=0.01)
            open(self.gate, "w").close()
            self.closed_pipe = False
        except BaseException:
            self.close()
            raise

    def _script(self, name, text):
        path = os.path.join(self.tools, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def __getattr__(self, name):
        return getattr(self.s, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.s:
            self.s.close()
        shutil.rmtree(self.tools, ignore_errors=True)

    def raw_so_far(self):
        with open(self.raw_file, "rb") as f:
            return f.read()

    def wait_raw(self, predicate, what, timeout=10.0):
        """Waits until predicate(bytes so far) holds (tmux copies the output a little later)."""
        last = [b""]

        def probe():
            last[0] = self.raw_so_far()
            return predicate(last[0])

        harness.wait(probe, lambda: f"{what}: not in the output; it ends {last[0][-200:]!r}",
                     timeout)
        return last[0]

    def raw(self):
        """Everything the pane was sent; stops the copy (call once the program has ended)."""
        if not self.closed_pipe:
            self.s.pipe_pane()
            self.closed_pipe = True
            harness.wait(lambda: os.path.exists(self.raw_file + ".done"),
                         "the copy of the pane's output did not finish", interval=0.01)
        return self.raw_so_far()


# --- splitting the bytes -------------------------------------------------------------------------

_CSI = re.compile(rb"\x1b\[([\x30-\x3f]*)([\x20-\x2f]*)([\x40-\x7e])")
_STRING_END = re.compile(rb"\x07|\x1b\\")


def tokens(data):
    """(kind, bytes) in order. Kinds: 'csi', 'esc' (ESC and one byte), 'string' (OSC, DCS, APC,
    PM, SOS up to their end), 'control' (C0 and DEL), 'text' (valid UTF-8 without C0 or C1
    controls), 'c1' (a C1 control, 8-bit or UTF-8-encoded), 'bad' (bytes that are not UTF-8)."""
    out = []
    pos = 0
    text_start = 0

    def flush(end):
        if end > text_start:
            out.extend(_text_tokens(data[text_start:end]))

    while pos < len(data):
        byte = data[pos]
        if byte == 0x1b:
            flush(pos)
            m = _CSI.match(data, pos)
            if m:
                out.append(("csi", m.group(0)))
                pos = m.end()
            elif pos + 1 < len(data) and data[pos + 1] in b"]P_^X":
                m = _STRING_END.search(data, pos + 2)
                end = m.end() if m else len(data)
                out.append(("string", data[pos:end]))
                pos = end
            else:
                out.append(("esc", data[pos:pos + 2]))
                pos += 2
            text_start = pos
        elif byte < 0x20 or byte == 0x7f:
            flush(pos)
            out.append(("control", data[pos:pos + 1]))
            pos += 1
            text_start = pos
        else:
            pos += 1
    flush(len(data))
    return out


def _text_tokens(chunk):
    out = []
    pos = 0
    while pos < len(chunk):
        try:
            text = chunk[pos:].decode("utf-8")
            good = len(chunk)
        except UnicodeDecodeError as e:
            text = chunk[pos:pos + e.start].decode("utf-8")
            good = pos + e.start
        start = 0
        for i, ch in enumerate(text):
            if 0x80 <= ord(ch) <= 0x9f:
                if i > start:
                    out.append(("text", text[start:i].encode()))
                out.append(("c1", ch.encode()))
                start = i + 1
        if start < len(text):
            out.append(("text", text[start:].encode()))
        if good < len(chunk):
            out.append(("bad", chunk[good:good + 1]))
            good += 1
        pos = good
    return out


def classify(token):
    """The capability an escape sequence stands for, as (name, parameters), or None when the
    presenter does not make it."""
    kind, seq = token
    if kind == "string":  # the cursor's colour (OSC 12, as terminfo's Cs) and its reset (Cr)
        m = re.fullmatch(rb"\x1b\]12;#([0-9a-f]{6})\x07", seq)
        if m:
            return ("Cs", (int(m.group(1), 16),))
        # mlterm's: its default foreground asked, set, and the answer written back.
        if seq == b"\x1b]10;?\x07":
            return ("fg?", ())
        m = re.fullmatch(rb"\x1b\]10;(#[0-9a-f]{6}|rgb:[0-9a-fA-F/]+)\x07", seq)
        if m:
            return ("fg", (m.group(1),))
        return ("Cr", ()) if seq == b"\x1b]112\x07" else None
    if kind == "esc":
        return {b"\x1b7": ("sc", ()), b"\x1b8": ("rc", ()), b"\x1b=": ("smkx", ()),
                b"\x1b>": ("rmkx", ())}.get(seq)
    if kind != "csi":
        return None
    m = _CSI.match(seq)
    params, inter, final = m.group(1).decode(), m.group(2).decode(), m.group(3).decode()
    if not inter and re.fullmatch(r"[0-9;]*", params) and final == "m":
        return ("sgr", tuple(int(p) if p else 0 for p in params.split(";")) if params else (0,))
    if not inter and final == "H" and re.fullmatch(r"([0-9]+(;[0-9]+)?)?", params):
        return ("cup", tuple(int(p) for p in params.split(";")) if params else (1, 1))
    if not inter and final == "J" and params == "2":
        return ("clear", ())
    if not inter and final in "ABCD" and re.fullmatch(r"[0-9]*", params):
        return ({"A": "cuu", "B": "cud", "C": "cuf", "D": "cub"}[final], (int(params or 1),))
    if not inter and params == "?25" and final in "lh":
        return ("civis" if final == "l" else "cnorm", ())
    if not inter and params == "?1" and final in "lh":
        return ("rmkx" if final == "l" else "smkx", ())
    if not inter and params == "34" and final in "lh":  # screen's cursor shapes
        return ("cvvis" if final == "l" else "cnorm", ())
    if not inter and final == "X" and re.fullmatch(r"[0-9]*", params):
        return ("ech", (int(params or 1),))
    if not inter and final == "K" and params == "":
        return ("el", ())
    if inter == " " and final == "q" and re.fullmatch(r"[0-6]", params):
        return ("Ss", (int(params),))
    if not inter and final == "c" and re.fullmatch(r"\?[0-9]+", params):
        return ("linux-cursor", (int(params[1:]),))
    return None


def bells(data):
    """How many bells `data` rings: BEL bytes of their own, not those that end a string."""
    return sum(1 for t in tokens(data) if t == ("control", b"\x07"))


def escape_sequences(data):
    return [t for t in tokens(data) if t[0] in ("csi", "esc", "string")]


def foreign(data):
    """Everything in `data` that the presenter would never write: unknown escape sequences, strings,
    controls other than the bell, C1 controls and bytes that are not UTF-8."""
    bad = []
    for t in tokens(data):
        if t[0] in ("csi", "esc", "string") and classify(t) is None:
            bad.append(t)
        elif t[0] in ("c1", "bad"):
            bad.append(t)
        elif t[0] == "control" and t[1] != b"\x07":
            bad.append(t)
    return bad


class Entry:
    """What the terminfo entry of a TERM has: capability names and the number of colours."""

    def __init__(self, term, inside_tmux=True, screen=False):
        self.term = term
        self.inside_tmux = inside_tmux  # $TMUX set: the cursor shapes are tmux's own
        # With inside_tmux, the multiplexer is GNU screen ($STY set), which passes DECSCUSR on as
        # tmux does, but not the cursor's colour.
        self.screen = screen
        out = subprocess.run(["infocmp", "-1x", term], capture_output=True, text=True,
                             check=True).stdout
        self.caps = {}
        for line in out.splitlines()[1:]:
            line = line.strip().rstrip(",")
            if "=" in line:
                name, value = line.split("=", 1)
                self.caps[name] = value
            elif "#" in line:
                name, value = line.split("#", 1)
                self.caps[name] = int(value, 0)
            elif line and not line.endswith("@"):
                self.caps[line] = True
        self.colours = self.caps.get("colors", 0)

    def has(self, name):
        return name in self.caps

    def default_cursor(self):
        """The bytes that give the cursor its default shape back, as this entry says them."""
        if self.has("Ss") and self.has("Se"):
            return self.string("Se")
        if self.has("Ss") or self.inside_tmux:
            return b"\x1b[0 q"
        if self.term == "linux":
            return b"\x1b[?0c"
        if self.has("cnorm") and self.has("cvvis"):
            return self.string("cnorm")
        return b""

    def string(self, name):
        """A string capability's bytes, its escapes (\\E, octal as \\007, ^X) undone."""
        value = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), self.caps[name])
        value = re.sub(r"\^([@-_])", lambda m: chr(ord(m.group(1)) - 64), value)
        return value.replace("\\E", "\x1b").encode()

    def cursor_colour_reset(self):
        """The bytes that give the cursor its own colour back: the entry's Cr, or OSC 112 inside
        tmux, which takes it whatever TERM says."""
        if self.has("Cs") and self.has("Cr") and self.colours >= 8:
            return self.string("Cr")
        return b"\x1b]112\x07" if self.takes_osc_colour() else b""

    def takes_osc_colour(self):
        return self.inside_tmux and not self.screen and self.colours >= 8

    def reset(self):
        """What every end of the program leaves as its last bytes: the keypad in its normal mode
        again where the program had put it in its application mode."""
        keypad = self.string("rmkx") if self.has("rmkx") and self.has("smkx") else b""
        return (b"\x1b[0m" + self.default_cursor() + self.cursor_colour_reset() + b"\x1b[?25h" +
                keypad)

    def ends_with_reset(self, data):
        """Whether the reset is the last thing the program wrote: only the pane shell's report of
        a signal ("Terminated", "Aborted (core dumped)", "User defined signal 1", "I/O possible",
        "Real-time signal 0") may follow it."""
        at = data.rfind(self.reset())
        return at >= 0 and re.fullmatch(rb"([A-Za-z0-9 ()/-]+\r\n)?",
                                        data[at + len(self.reset()):])

    def program_output(self, data):
        """`data` up to the end of the last reset: without the pane shell's report."""
        at = data.rfind(self.reset())
        return data if at < 0 else data[:at + len(self.reset())]

    def lacks(self, capability, truecolor=False):
        """The capabilities of the entry that `capability` (from classify) needs and it lacks."""
        name, params = capability
        missing = []
        if name == "sgr":
            i = 0
            while i < len(params):
                p = params[i]
                if p in (38, 48) and i + 1 < len(params) and params[i + 1] == 2:
                    if not truecolor or self.colours < 8:
                        missing.append("direct colour")
                    i += 5
                    continue
                need = {0: "sgr0", 1: "bold", 5: "blink", 25: "blink", 7: "rev"}.get(p)
                # Bright foregrounds (90-97) are the common 16-colour form of setaf; the 8-colour
                # entries (xterm, screen, linux) do not list them, but those terminals show them.
                if 30 <= p <= 37 or 90 <= p <= 97:
                    need = "setaf"
                elif 40 <= p <= 47:
                    need = "setab"
                if need is None or not self.has(need):
                    missing.append(f"SGR {p}")
                i += 1
        elif name in ("ech", "el"):
            if not self.has(name) or (self.colours >= 8 and not self.has("bce")):
                missing.append(f"{name} with bce" if self.colours >= 8 else name)
        elif name == "linux-cursor":
            if self.term != "linux" or self.inside_tmux:
                missing.append("the Linux console's cursor shapes")
        elif name == "Ss":
            if not self.has("Ss") and not self.inside_tmux:
                missing.append("Ss")
        elif name in ("Cs", "Cr"):
            if not (self.has("Cs") and self.has("Cr")) and not self.takes_osc_colour():
                missing.append(name)
        elif not self.has(name):
            missing.append(name)
        return missing


# Every signal whose default action ends a process, as the program meets them: the first three
# are the ones a user or a system sends to end a run, then the crashes, then the rest. The exit
# tests drive the first seven at the prompt; the killing-signal tests drive each of the rest.
# SIGPOLL is SIGIO where that ends a process (the BSDs' SIGIO is ignored); SIGPWR is Linux's own.
ENDING_SIGNALS = ("SIGTERM", "SIGHUP", "SIGQUIT", "SIGSEGV", "SIGABRT", "SIGBUS", "SIGFPE",
                  "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGPOLL",
                  "SIGPWR", "SIGSYS", "SIGTRAP", "SIGILL")
COMMON_ENDING_SIGNALS = 7


def ending_signals(names):
    """The signals of `names` that this system has."""
    return [getattr(signal, name) for name in names if hasattr(signal, name)]


def assert_restored(test, s, entry, status, shown, raw=True):
    """That the run in `s` ended with `status` and left the terminal as it found it: the same
    settings, the cursor shown, the last screen (holding `shown`, or one of the texts in it) still
    there and, unless `raw` is false, colours, cursor shape and visibility set back as the last
    thing written, with nothing written the presenter never makes."""
    test.assertEqual(s.wait_exit(), status, "the exit status")
    test.assertEqual(s.stty_after(), s.stty_before(), "terminal settings")
    test.assertTrue(s.cursor_visible(), "the cursor is shown")
    rows = s.rows()
    texts = (shown,) if isinstance(shown, str) else shown
    test.assertTrue(any(text in r for r in rows for text in texts),
                    "the last screen stays:\n" + "\n".join(rows))
    if not raw:
        return
    data = s.raw()
    test.assertTrue(entry.ends_with_reset(data), f"the output ends {data[-60:]!r}")
    test.assertEqual(foreign(entry.program_output(data)), [])


def cp437_glyphs(data):
    """The characters the screen shows for bytes in code page 437 (0 shows as a blank)."""
    low = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b"
           "\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f"
           "\u2194\u25b2\u25bc")
    out = []
    for b in data:
        if b < 0x20:
            out.append(low[b])
        elif b == 0x7f:
            out.append("\u2302")
        else:
            out.append(bytes([b]).decode("cp437"))
    return "".join(out)
