#!/usr/bin/env python3
"""scripts/lptsend_vcd.py, the signal trace reader, on the start of a real
trace: the first write, the lone pulse and the handshake's first five bits."""

import io
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from lptsend_vcd import Read, Trace, TraceError, Write  # noqa: E402

HEADER = """$date
\t2026-12-31 10:42:56 +0000
$end
$version
\tlptsend 1.0.0
$end
$comment
\tport sim
$end
$timescale 1ns $end
$scope module lpt $end
$var wire 1 ! data_out $end
$var wire 1 " clock $end
$var wire 8 # data [7:0] $end
$var wire 1 $ data_in $end
$var wire 8 % status [7:0] $end
$upscope $end
$enddefinitions $end
#0
$dumpvars
x!
x"
bxxxxxxxx #
x$
bxxxxxxxx %
$end
"""

BODY = """#6041
0!
0"
b00001000 #
#198853461
b00000000 #
#198864241
1"
b00000010 #
#198874481
0"
b00000000 #
#229695451
1!
b00000001 #
#229706762
1"
b00000011 #
#229717102
1$
b11111000 %
#229717422
0"
b00000001 #
#229727711
0!
b00000000 #
#229738832
1"
b00000010 #
#229749102
0$
b11011000 %
#229749272
0"
b00000000 #
#229759511
1!
b00000001 #
#229769730
1"
b00000011 #
#229779899
0$
b11011000 %
#229780019
0"
b00000001 #
#229790158
0!
b00000000 #
#229800357
1"
b00000010 #
#229810526
0$
b11011000 %
#229810627
0"
b00000000 #
#229820756
b00000000 #
#229830884
1"
b00000010 #
#229841034
0$
b11011000 %
#229841164
0"
b00000000 #
#229851293
b00000000 #
"""

# The holds and set-ups of bits 4 and 3 write 0 twice in a row: a value
# change dump would not repeat them, lptsend's trace must.
EXPECTED = [
    Write(6041, 0x08, 0, 0), Write(198853461, 0x00, 0, 0), Write(198864241, 0x02, 0, 1),
    Write(198874481, 0x00, 0, 0),
    Write(229695451, 0x01, 1, 0), Write(229706762, 0x03, 1, 1), Read(229717102, 0xF8, 1),
    Write(229717422, 0x01, 1, 0),
    Write(229727711, 0x00, 0, 0), Write(229738832, 0x02, 0, 1), Read(229749102, 0xD8, 0),
    Write(229749272, 0x00, 0, 0),
    Write(229759511, 0x01, 1, 0), Write(229769730, 0x03, 1, 1), Read(229779899, 0xD8, 0),
    Write(229780019, 0x01, 1, 0),
    Write(229790158, 0x00, 0, 0), Write(229800357, 0x02, 0, 1), Read(229810526, 0xD8, 0),
    Write(229810627, 0x00, 0, 0),
    Write(229820756, 0x00, 0, 0), Write(229830884, 0x02, 0, 1), Read(229841034, 0xD8, 0),
    Write(229841164, 0x00, 0, 0),
    Write(229851293, 0x00, 0, 0),
]


def read(text):
    trace = Trace(io.StringIO(text), "t.vcd")
    return list(trace.accesses()), trace


class Accesses(unittest.TestCase):
    def test_every_access_in_order_with_the_lines_it_left(self):
        accesses, trace = read(HEADER + BODY)
        self.assertEqual(accesses, EXPECTED)
        self.assertFalse(trace.cut_off)
        self.assertEqual(trace.port, "sim")

    def test_a_stop_and_its_resume_are_comments_between_the_accesses(self):
        stop = ("$comment stopped (Ctrl+Z): data lines low, the adapter given back $end\n"
                "#229695500\n0!\nb00000000 #\n"
                "$comment continued: the adapter taken again, the lines as they were $end\n"
                "#229695600\n1!\nb00000001 #\n")
        at = BODY.index("#229706762\n")
        accesses, trace = read(HEADER + BODY[:at] + stop + BODY[at:])
        self.assertEqual(accesses, EXPECTED[:5] + [Write(229695500, 0x00, 0, 0),
                                                   Write(229695600, 0x01, 1, 0)] + EXPECTED[5:])
        self.assertEqual(trace.comments, [
            (229695451, "stopped (Ctrl+Z): data lines low, the adapter given back"),
            (229695500, "continued: the adapter taken again, the lines as they were")])
        self.assertFalse(trace.cut_off)

    def test_a_trace_cut_anywhere_gives_the_accesses_before_the_cut(self):
        # Cut after every character of the body: what is yielded is always
        # the complete accesses before the cut, and the cut is noticed
        # unless it falls just after an access's last line.
        whole_accesses = [len(BODY[:BODY.index(f"#{a.t}\n")]) for a in EXPECTED[1:]] + [len(BODY)]
        for cut in range(len(BODY) + 1):
            with self.subTest(cut=cut, text=BODY[max(0, cut - 12):cut]):
                accesses, trace = read(HEADER + BODY[:cut])
                complete = sum(1 for end in whole_accesses if end <= cut)
                self.assertEqual(accesses, EXPECTED[:complete])
                self.assertEqual(trace.cut_off, cut not in whole_accesses and cut > 0)

    def test_the_quick_pass_continues_where_accesses_were_left(self):
        trace = Trace(io.StringIO(HEADER + BODY), "t.vcd")
        accesses = trace.accesses()
        first_four = [next(accesses) for _ in range(4)]
        accesses.close()
        self.assertEqual(first_four, EXPECTED[:4])
        changes = list(trace.level_changes())
        # The fourth access was yielded at the time line after it.
        self.assertEqual(changes[:4], [("data_out", 1), ("clock", 1), ("data_in", 1), ("clock", 0)])
        self.assertEqual(changes.count(("clock", 1)), 5)
        self.assertEqual(sum(1 for name, _ in changes if name == "data_in"), 5)
        self.assertFalse(trace.cut_off)

    def test_a_comment_after_the_last_access_is_kept_and_ends_nothing(self):
        note = "$comment communication error at exchange 6 of 1025 $end\n"
        accesses, trace = read(HEADER + BODY + note)
        self.assertEqual(accesses, EXPECTED)
        self.assertFalse(trace.cut_off)
        self.assertEqual([text for _, text in trace.comments],
                         ["communication error at exchange 6 of 1025"])
        quick = Trace(io.StringIO(HEADER + BODY + note), "t.vcd")
        self.assertEqual(sum(1 for _ in quick.level_changes()),
                         sum(1 for line in BODY.splitlines() if len(line) == 2 and line[0] in "01"))
        self.assertFalse(quick.cut_off)
        self.assertEqual([text for _, text in quick.comments],
                         [text for _, text in trace.comments])

    def test_the_quick_pass_notices_a_cut(self):
        trace = Trace(io.StringIO(HEADER + BODY[:-3]), "t.vcd")
        changes = sum(1 for line in BODY.splitlines() if len(line) == 2 and line[0] in "01")
        self.assertEqual(len(list(trace.level_changes())), changes)
        self.assertTrue(trace.cut_off)


class Refusals(unittest.TestCase):
    """Files that are not lptsend's traces are refused before any access."""

    CASES = {
        "empty": ("", "it is empty"),
        "text": ("lptsend 1.0.0\nUsage: lptsend FILE\n", "line 1 is not Value Change Dump text"),
        "binary": ("\x7fELF\x02\x01\x01\x00" * 64, "line 1 is not Value Change Dump text"),
        "another design": (HEADER.replace("module lpt", "module cpu"),
                           "module lpt lacks data_out (1 bit), clock (1 bit), data (8 bits)"),
        "a variable missing": (HEADER.replace("$var wire 1 $ data_in $end\n", ""),
                               "module lpt lacks data_in (1 bit)"),
        "a byte that is a bit": (HEADER.replace("wire 8 %", "wire 1 %"),
                                 "module lpt lacks status (8 bits)"),
        "picoseconds": (HEADER.replace("1ns", "1ps"), "its timescale is 1ps, not 1 ns"),
        "no end of the header": (HEADER.split("$enddefinitions")[0],
                                 "it ends before its $enddefinitions"),
        "an endless header": ("$comment\n" + "words\n" * 500, "no $enddefinitions in its first"),
    }

    def test_refused_with_the_reason(self):
        for name, (text, reason) in self.CASES.items():
            with self.subTest(name), self.assertRaises(TraceError) as caught:
                read(text)
            self.assertIn("t.vcd: not an lptsend signal trace (LPTSEND_TRACE): " + reason,
                          str(caught.exception))


class Damage(unittest.TestCase):
    """A trace whose body lptsend could not have written: the line is named."""

    CASES = {
        "a repeated time": ("#198853461\nb00000000 #\n#198853461\n", 7, "time 198853461 after"),
        "time going back": ("#198853461\nb00000000 #\n#6041\n", 7, "time 6041 after 198853461"),
        "a time that is not one": ("#19885x461\n", 5, "not a number"),
        "two accesses at one time": ("#9000\nb00000000 #\nb11011000 %\n", 7, "two accesses"),
        "a time with no access": ("#9000\n1\"\n#9100\n", 5, "time 9000 holds no access"),
        "an unknown variable": ("#9000\n1&\nb00000000 #\n", 6, "'1&' is not a value"),
        "a nine-bit byte": ("#9000\nb100000000 #\n", 6, "is not a value lptsend writes"),
        "an unknown value after time 0": ("#9000\nbxxxxxxxx #\n", 6, "is not a value"),
    }

    def test_damage_names_its_line(self):
        start = BODY.index("#198853461")
        for name, (text, line, what) in self.CASES.items():
            body = BODY[:start] + text
            with self.subTest(name), self.assertRaises(TraceError) as caught:
                read(HEADER + body)
            message = str(caught.exception)
            self.assertIn(f"t.vcd, line {HEADER.count(chr(10)) + line}: ", message)
            self.assertIn(what, message)


if __name__ == "__main__":
    unittest.main()
