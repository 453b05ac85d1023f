#!/usr/bin/env python3
"""scripts/timing-diagram on real traces of lptsend and the simulated device,
as traced and with phases stretched as a loaded machine stretches them: the
lone pulses and exchanges are told apart by lptsend's sequence, so a
stretched trace holds the same attempts, exchanges and answers.

    timing_diagram_test.py LPTSEND [SCRIPT]

LPTSEND is the program that makes the traces; SCRIPT the diagram's script
(default scripts/timing-diagram beside this tree).
"""

import io
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts")
sys.path.insert(0, SCRIPTS)
sys.dont_write_bytecode = True
from lptsend_vcd import Trace, TraceError  # noqa: E402
from timing_contents import read_trace  # noqa: E402

LPTSEND = SCRIPT = WORK = None
TRACES = {}  # name: the trace's text

# Accesses of each phase: the initial write; a lone pulse's 3 writes; an
# exchange's 24 writes and 8 reads, bit by bit (set-up, clock high, read, hold).
ATTEMPT, EXCHANGE, BIT = 3 + 32, 32, 4
STRETCH_NS = 5_000_000  # some 500 delay units: a preempted process


def lone_pulse(attempt):
    """The index of the first access of handshake attempt `attempt`'s lone pulse."""
    return 1 + ATTEMPT * (attempt - 1)


def handshake(attempt):
    return lone_pulse(attempt) + 3


def transfer(attempts, k):
    """The first access of transfer exchange `k` after `attempts` attempts."""
    return 1 + ATTEMPT * attempts + EXCHANGE * k


# (name, the file uploaded, LPTSEND_PORT, how many handshake attempts)
UPLOADS = [
    ("one byte", b"A", "sim", 1),
    ("fourth attempt", b"U" * 300, "sim:phase=4", 4),
    ("wrong answer", b"V" * 10, "sim:bad-reply-at=3", 1),
    ("silent", b"A", "sim:line=silent", 8),
]
ATTEMPTS = {name: attempts for name, _, _, attempts in UPLOADS}


def setUpModule():
    global WORK
    WORK = tempfile.TemporaryDirectory()
    runs = []
    for name, data, port, _ in UPLOADS:
        stem = os.path.join(WORK.name, name.replace(" ", "-"))
        with open(stem + ".bin", "wb") as f:
            f.write(data)
        env = dict(os.environ, LPTSEND_PORT=port, LPTSEND_TRACE=stem + ".vcd")
        runs.append((name, stem, subprocess.Popen(
            [LPTSEND, os.path.basename(stem) + ".bin"], cwd=WORK.name, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)))
    for name, stem, run in runs:
        run.wait()
        with open(stem + ".vcd", encoding="ascii") as f:
            TRACES[name] = f.read()


def tearDownModule():
    WORK.cleanup()


def accesses(text):
    """The trace's header (to its time 0) and its accesses, each the text
    from its time line on."""
    head, _, body = text.partition("$end\n#")
    first = body.index("\n#")
    head += "$end\n#" + body[:first + 1]
    return head, ["#" + a for a in body[first + 2:].rstrip("\n").split("\n#")]


def joined(head, steps):
    return head + "".join(s + "\n" for s in steps)


def stretched(text, *before):
    """`text` with the times from each access in `before` on later by STRETCH_NS."""
    head, steps = accesses(text)
    for index in before:
        steps[index:] = [f"#{time_of(s) + STRETCH_NS}\n{s.partition(chr(10))[2]}"
                         for s in steps[index:]]
    return joined(head, steps)


def time_of(step):
    return int(step[1:].partition("\n")[0])


def draw(text, window="0:3"):
    """Runs the script on the trace `text`: (status, stdout, stderr, the SVG's texts)."""
    path, svg = os.path.join(WORK.name, "drawn.vcd"), os.path.join(WORK.name, "drawn.svg")
    with open(path, "w", encoding="ascii") as f:
        f.write(text)
    if os.path.exists(svg):
        os.remove(svg)
    run = subprocess.run([sys.executable, SCRIPT, "--trace", path, "--exchanges", window,
                          "--output", svg], capture_output=True, text=True)
    texts = []
    if os.path.exists(svg):
        with open(svg, encoding="utf-8") as f:
            texts = re.findall(r">([^<>]+)</text>", f.read())
    return run.returncode, run.stdout, run.stderr, texts


def what_is_drawn(text, window="0:3"):
    """What the script says the trace holds, and the drawn titles and labels
    (not the times, which a stretch changes)."""
    status, out, err, texts = draw(text, window)
    held = [line for line in out.splitlines() if line.startswith("the trace holds")]
    words = [t for t in texts if re.match(r"(Bring-up|Transfer|exchange \d|PC sends)", t)]
    return status, err, held, words


class Stretched(unittest.TestCase):
    """A phase stretched anywhere, as preemption stretches it, is drawn as the
    same attempts and exchanges with the same answers."""

    CASES = [
        ("one byte", "inside the lone pulse", [lone_pulse(1) + 1], "0:2"),
        ("one byte", "before the lone pulse's fall and the exchange's first bit",
         [lone_pulse(1) + 2, handshake(1) + 1], "0:2"),
        ("one byte", "between the handshake's first two bits", [handshake(1) + BIT], "0:2"),
        ("one byte", "before the closing exchange's last hold", [transfer(1, 1) + EXCHANGE - 1], "0:2"),
        ("fourth attempt", "between the first two bits of the answered handshake",
         [handshake(4) + BIT], "0:3"),
        ("fourth attempt", "every gap of an unanswered attempt",
         range(lone_pulse(2) + 1, lone_pulse(3)), "0:3"),
        ("fourth attempt", "between the first two bits of a drawn exchange",
         [transfer(4, 1) + BIT], "0:3"),
        ("fourth attempt", "every gap of a drawn exchange",
         range(transfer(4, 2) + 1, transfer(4, 3)), "0:3"),
        ("fourth attempt", "a read, in exchanges before and after the drawn ones",
         [transfer(4, 100) + 2, transfer(4, 254) + 2, transfer(4, 299) + BIT + 2], "254:3"),
        ("wrong answer", "the first two bits of every exchange",
         [transfer(1, k) + BIT for k in range(4)], "0:3"),
    ]

    def test_a_stretched_phase_is_drawn_the_same(self):
        for name, where, before, window in self.CASES:
            with self.subTest(trace=name, stretched=where):
                traced = what_is_drawn(TRACES[name], window)
                self.assertEqual(traced[0], 0, traced[1])
                self.assertEqual(what_is_drawn(stretched(TRACES[name], *before), window), traced)

    def test_the_traces_as_traced(self):
        # What the stretched traces must still be read as.
        expected = {
            "one byte": ("0:2", "1 handshake attempt and 2 transfer exchanges (a one-byte file "
                                "and the closing exchange)", "device answers 0x01"),
            "fourth attempt": ("299:2", "4 handshake attempts and 301 transfer exchanges (a file "
                                        "of 300 bytes and the closing exchange)",
                               "PC sends 0x00, device answers 0x2C"),
            "wrong answer": ("2:2", "1 handshake attempt and 4 whole transfer exchanges, stopped "
                                    "by the device's answer 0x", "device answers 0x02"),
        }
        for name, (window, held, answer) in expected.items():
            with self.subTest(trace=name):
                status, err, said, words = what_is_drawn(TRACES[name], window)
                self.assertEqual(status, 0, err)
                self.assertIn("the trace holds " + held, said[0])
                self.assertTrue(any(answer in w for w in words), words)
                bring_up = "one handshake attempt" if ATTEMPTS[name] == 1 else \
                    f"{ATTEMPTS[name]} handshake attempts, the last (answered) one drawn"
                self.assertIn("Bring-up: " + bring_up, words)


def edited(text, changes):
    """`text` with accesses changed: `changes` maps an access's index to its
    new lines after the time line (None: the access removed)."""
    head, steps = accesses(text)
    for index, lines in changes.items():
        steps[index] = None if lines is None else steps[index].partition("\n")[0] + "\n" + lines
    return joined(head, [s for s in steps if s is not None])


def with_lone_pulse_after(text, index):
    """`text` and, STRETCH_NS after its end, a copy of the lone pulse at `index`."""
    head, steps = accesses(text)
    shift = time_of(steps[-1]) + STRETCH_NS - time_of(steps[index])
    copies = [f"#{time_of(s) + shift}\n{s.partition(chr(10))[2]}" for s in steps[index:index + 3]]
    return joined(head, steps + copies)


LONE_HIGH_AT_2 = {lone_pulse(2): "1!\nb00000001 #", lone_pulse(2) + 1: '1"\nb00000011 #',
                  lone_pulse(2) + 2: '0"\nb00000001 #'}  # writes 1, 3, 1 for 0, 2, 0


class OutOfSequence(unittest.TestCase):
    """A trace lptsend could not have written is refused at the access that
    breaks its sequence, before anything is drawn."""

    CASES = [
        ("one byte", "a first write other than 8",
         lambda t: edited(t, {0: '0!\n0"\nb00000000 #'}), "a first write of 0x00, not 0x08"),
        ("fourth attempt", "data out high in a lone pulse", lambda t: edited(t, LONE_HIGH_AT_2),
         "data out high in handshake attempt 2's lone pulse"),
        ("silent", "a ninth attempt", lambda t: with_lone_pulse_after(t, lone_pulse(8)),
         "a clock pulse after the last of 8 unanswered handshake attempts"),
        ("fourth attempt", "a read missing from a drawn exchange",
         lambda t: edited(t, {transfer(4, 1) + 2: None}),
         "a transfer exchange with 8 clock pulses and 7 reads"),
        ("fourth attempt", "a read missing after the drawn ones",
         lambda t: edited(t, {transfer(4, 200) + 2: None}),
         "transfer exchange 200 has 7 reads, not 8"),
    ]

    def test_refused_where_the_sequence_breaks(self):
        for name, what, edit, message in self.CASES:
            with self.subTest(trace=name, edit=what):
                status, _, err, texts = draw(edit(TRACES[name]))
                self.assertEqual((status, texts), (1, []))
                self.assertIn(message + ": not the sequence lptsend makes", err)
                self.assertRegex(err, r"^\S+drawn\.vcd(, at \d+ ns)?: ")

    def test_eight_unanswered_attempts_are_no_transfer(self):
        status, _, err, _ = draw(TRACES["silent"])
        self.assertEqual(status, 1)
        self.assertIn("no handshake answered (0xA0 answered 0x80) in 8 attempts: "
                      "the trace holds no transfer", err)


class CutOff(unittest.TestCase):
    """A trace that ends anywhere holds the whole exchanges before its end."""

    def test_a_trace_ending_after_any_access(self):
        head, steps = accesses(TRACES["one byte"])
        linked = handshake(1) + EXCHANGE
        self.assertEqual(len(steps), linked + 2 * EXCHANGE)
        for end in range(len(steps) + 1):
            with self.subTest(accesses=end):
                trace = Trace(io.StringIO(joined(head, steps[:end])), "t.vcd")
                if end < linked + EXCHANGE:
                    with self.assertRaises(TraceError) as caught:
                        read_trace(trace, 0, 2, fewer_will_do=True)
                    self.assertIn("no handshake answered" if end < linked else
                                  "its transfer holds no exchange", str(caught.exception))
                    continue
                contents, _ = read_trace(trace, 0, 2, fewer_will_do=True)
                # A last write with no clock pulse after it may be the
                # release's, setting the lines low: no exchange begun.
                whole, inside = divmod(end - linked, EXCHANGE)
                self.assertEqual((contents.attempts, contents.exchanges), (1, whole))
                if whole == 2:
                    self.assertEqual(contents.window[1].received, 1)
                self.assertEqual(contents.ending, "cut off" if inside > 1 else None if whole == 2
                                 else "stopped without its closing 0x00")


if __name__ == "__main__":
    paths = [a for a in sys.argv[1:] if not a.startswith("-")]
    if not paths:
        sys.exit("usage: " + __doc__.split("\n\n")[1].strip())
    LPTSEND = os.path.abspath(paths[0])
    SCRIPT = os.path.abspath(paths[1] if len(paths) > 1 else os.path.join(SCRIPTS, "timing-diagram"))
    unittest.main(argv=[sys.argv[0]] + [a for a in sys.argv[1:] if a.startswith("-")])
