"""Reads the signal traces lptsend writes (LPTSEND_TRACE=PATH), as a stream.

A trace is a Value Change Dump with a 1 ns timescale and, in module lpt,
the 1-bit variables data_out, clock and data_in and the 8-bit variables
data and status. Every port access has a time step of its own, in strictly
increasing nanoseconds since the port was opened: a write records the whole
data byte (and data_out and clock where they change), a read records data_in
and the whole status byte. The step at time 0 holds the unknown initial
values and is no access. A stop (Ctrl+Z) and the resume after it are each a
line "$comment stopped ... $end" / "$comment continued ... $end" between the
accesses, kept in `comments` as (time before it, text); level_changes() keeps
None for the time.

    with open_trace("run.vcd") as trace:
        for access in trace.accesses():     # Write and Read, in time order
            ...

Nothing is kept of the accesses already yielded: a 64 KiB upload's 55 MB
trace is read in constant memory. Python 3 standard library only.
"""

from collections import namedtuple
from itertools import chain
from contextlib import contextmanager

# t: nanoseconds since the trace was opened. data and status are the whole
# register bytes; data_out, clock and data_in are 0 or 1 (None while a line
# has not been recorded yet).
Write = namedtuple("Write", "t data data_out clock")
Read = namedtuple("Read", "t status data_in")
_new = tuple.__new__  # makes a Write or Read at a third of the cost of calling it

VARIABLES = {"data_out": 1, "clock": 1, "data": 8, "data_in": 1, "status": 8}
_CODES = {name: code for code, name in enumerate(VARIABLES)}
_DATA_OUT, _CLOCK, _DATA, _DATA_IN, _STATUS = range(5)
HEADER_LINES = 200  # lptsend's header has 18; a longer one is not its trace


class TraceError(Exception):
    """A file that is not an lptsend trace, or one that is damaged; the
    message names the file (and the line, for damage)."""


class Trace:
    """One trace being read; the header is checked on construction.

    `lines` are the file's lines, each with its newline: a last line without
    one is taken as cut off. Raises TraceError for anything but an lptsend
    trace, naming `name`.
    """

    def __init__(self, lines, name):
        self.name = name
        self.port = None       # the $comment's "port ..." text, as lptsend wrote it
        self.cut_off = False   # set by accesses(): the trace ends inside an access
        self.comments = []     # (time before it, text) of each comment after the header
        self._lines = iter(lines)
        self._line_number = 0
        self._ids = self._read_header()

    def _fail(self, what):
        raise TraceError(f"{self.name}: not an lptsend signal trace (LPTSEND_TRACE): {what}")

    def _read_header(self):
        tokens, keyword, scopes, found, timescale = [], None, [], {}, None
        for line in self._lines:
            self._line_number += 1
            if self._line_number > HEADER_LINES:
                self._fail(f"no $enddefinitions in its first {HEADER_LINES} lines")
            for word in line.split():
                if keyword is None:
                    if not word.startswith("$"):
                        self._fail(f"line {self._line_number} is not Value Change Dump text")
                    keyword, tokens = word, []
                elif word != "$end":
                    tokens.append(word)
                    continue
                else:
                    if keyword == "$scope" and len(tokens) == 2:
                        scopes.append(tokens[1])
                    elif keyword == "$upscope" and scopes:
                        scopes.pop()
                    elif keyword == "$var" and len(tokens) >= 4 and scopes == ["lpt"]:
                        _, width, ident, var_name = tokens[:4]
                        found[var_name] = (ident, width)
                    elif keyword == "$timescale":
                        timescale = "".join(tokens)
                    elif keyword == "$comment" and tokens[:1] == ["port"]:
                        self.port = " ".join(tokens[1:])
                    elif keyword == "$enddefinitions":
                        return self._check_variables(found, timescale)
                    keyword = None
        if self._line_number == 0:
            self._fail("it is empty")
        self._fail("it ends before its $enddefinitions")

    def _check_variables(self, found, timescale):
        missing = [f"{n} ({w} bit{'s' if w > 1 else ''})" for n, w in VARIABLES.items()
                   if n not in found or found[n][1] != str(w)]
        if missing:
            self._fail("module lpt lacks " + ", ".join(missing))
        if timescale != "1ns":
            self._fail(f"its timescale is {timescale or 'missing'}, not 1 ns")
        return {found[n][0]: n for n in VARIABLES}

    def accesses(self):
        """Yields every access after the header as a Write or Read, in time
        order; a repeated value at a new time is a new access. Raises
        TraceError at a line lptsend would not write. An access the trace
        ends inside is not yielded, and sets cut_off."""
        damaged = self._damaged
        # Every line lptsend writes but the times, looked up whole: the loop
        # runs some six million times for a 64 KiB upload.
        known = {}
        for ident, name in self._ids.items():
            code = _CODES[name]
            if VARIABLES[name] == 1:
                known.update({f"0{ident}\n": (code, 0), f"1{ident}\n": (code, 1)})
            else:
                known.update({f"b{v:08b} {ident}\n": (code, v) for v in range(256)})
        lookup = known.get
        data_out = clock = data_in = None
        t = previous_t = time_line = -1
        step_code = byte = None  # the step's data or status byte, once seen
        number = self._line_number
        for line in self._lines:
            number += 1
            entry = lookup(line)
            if entry is not None:
                code, value = entry
                if code == _DATA or code == _STATUS:
                    if byte is not None:
                        damaged(number, "two accesses at one time")
                    step_code, byte = code, value
                elif code == _CLOCK:
                    clock = value
                elif code == _DATA_OUT:
                    data_out = value
                else:
                    data_in = value
                continue
            if line.startswith("$comment ") and line.endswith(" $end\n"):
                self.comments.append((t, line[len("$comment "):-len(" $end\n")]))
                continue
            if not line.endswith("\n"):
                self.cut_off = True
                if line.startswith("#") and byte is not None:
                    # Only the next time is cut: the access before it is whole.
                    yield (_new(Write, (t, byte, data_out, clock)) if step_code == _DATA
                           else _new(Read, (t, byte, data_in)))
                break
            if line[0] == "#":
                if byte is not None:
                    yield (_new(Write, (t, byte, data_out, clock)) if step_code == _DATA
                           else _new(Read, (t, byte, data_in)))
                elif t > 0 and step_code is None:
                    damaged(time_line, f"time {t} holds no access")
                step_code = byte = None
                time_line = number
                try:
                    t = int(line[1:])
                except ValueError:
                    damaged(number, "a time that is not a number")
                if t <= previous_t:
                    damaged(number, f"time {t} after {previous_t}: lptsend's times increase")
                previous_t = t
            elif t > 0 or not self._initial_value(line):
                damaged(number, f"{line.strip()!r} is not a value lptsend writes")
        else:
            if byte is not None:
                yield (_new(Write, (t, byte, data_out, clock)) if step_code == _DATA
                       else _new(Read, (t, byte, data_in)))
            elif t > 0 and step_code is None:
                self.cut_off = True  # it ends after a time, before its access
        self._line_number = number

    def _initial_value(self, line):
        """Whether `line` is one of the initial values' lines, at time 0:
        $dumpvars and its $end, x for every variable, blank lines."""
        words = line.split()
        if not words or words[0].startswith("$"):
            return True
        if words[0].startswith("b") and len(words) == 2:
            value, ident = words[0][1:], words[1]
        else:
            value, ident = words[0][:1], words[0][1:]
        return bool(value) and not value.lower().strip("xz") and ident in self._ids

    def _damaged(self, number, what):
        raise TraceError(f"{self.name}, line {number}: {what}")

    def level_changes(self):
        """Yields (name, level) for each change of data_out or clock and each
        data_in read in the lines not yet read, to the end, skipping the
        rest: a quick pass for a caller that has left accesses() early, some
        five times faster. Sets cut_off as accesses() would."""
        changes = {}
        for ident, name in self._ids.items():
            if VARIABLES[name] == 1:
                changes.update({f"0{ident}\n": (name, 0), f"1{ident}\n": (name, 1)})
        lookup = changes.get
        line = None
        for read in self._lines:
            change = lookup(read)
            if change is not None:
                yield change
            elif read.startswith("$comment ") and read.endswith(" $end\n"):
                self.comments.append((None, read[len("$comment "):-len(" $end\n")]))
                continue
            line = read
        # Each access's record ends with its byte.
        if line is not None and not (line.startswith("b") and line.endswith("\n")):
            self.cut_off = True


@contextmanager
def open_trace(path):
    """The trace in the file `path`; an OSError becomes a TraceError that
    says what could not be opened."""
    try:
        f = open(path, encoding="ascii", errors="replace")
    except OSError as e:
        raise TraceError(f"{path}: cannot open the trace: {e.strerror}") from None
    with f:
        # A first line is read with a limit: a large file that is not text
        # may have no line end for megabytes.
        yield Trace(chain([f.readline(4096)], f), path)
