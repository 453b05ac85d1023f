"""Groups a signal trace's accesses (scripts/lptsend_vcd.py) into the link's
lone pulses and exchanges by the order lptsend makes them in, never by their
timing: a loaded machine can stretch any phase by any amount.

lptsend writes data 8 once. Then come up to eight handshake attempts, each a
lone pulse (writes 0, 2, 0: one clock pulse with data out low, no read) and
an exchange sending 0xA0; the bring-up ends at the first exchange answered
0x80. After it there are transfer exchanges only. An exchange is eight clock
pulses: 24 writes (for each bit, most significant first: b, b|2, b) and 8
reads, one after each b|2. A trace may end anywhere, and a run may stop
early.

    pulses = PulseGrouper(trace.name)
    for access in trace.accesses():
        burst = pulses.add(access)   # a burst the access showed complete, or None
    last = pulses.finish()           # the one the trace ends in (None if none)

A burst is handed out at the first rising edge after it (or by finish()),
once its reads and the start of the next are known. Python 3 standard
library only.
"""

import statistics
from collections import Counter
from dataclasses import dataclass, field

from lptsend_vcd import Read, TraceError

INITIAL_DATA = 0x08
MAX_ATTEMPTS = 8
REQUEST, REPLY = 0xA0, 0x80  # what the handshake exchange sends, and its answer

LONE_PULSE, HANDSHAKE, TRANSFER = "lone pulse", "handshake exchange", "transfer exchange"
PULSES = {LONE_PULSE: 1, HANDSHAKE: 8, TRANSFER: 8}  # clock pulses of each kind
READS = {LONE_PULSE: 0, HANDSHAKE: 8, TRANSFER: 8}   # and status reads


@dataclass
class Burst:
    """A lone pulse or an exchange. Times are ns since the trace was opened."""
    kind: str
    attempt: int  # the handshake attempt it belongs to (1 to 8), 0 in the transfer
    start: int    # the write one unit before its first rising edge
    rises: list = field(default_factory=list)
    falls: list = field(default_factory=list)
    reads: list = field(default_factory=list)   # Read, one per bit
    writes: list = field(default_factory=list)  # Write, from start to the last fall
    sent: int = 0      # data out at each rising edge, first in the top bit
    received: int = 0  # data in at each read, first in the top bit
    end: int = 0       # where its closing units end, or the next burst starts
    complete: bool = False  # every pulse and read the kind has: not cut short

    @property
    def is_exchange(self):
        """It has an exchange's eight pulses (a transfer's may lack reads)."""
        return len(self.rises) == 8

    @property
    def answered(self):
        """A whole handshake exchange that linked: 0xA0 answered 0x80."""
        return (self.kind == HANDSHAKE and self.complete
                and self.sent == REQUEST and self.received == REPLY)

    def unit(self):
        """Median time between its consecutive writes, ns: each write (set-up,
        clock high, clock low) is followed by one delay unit."""
        return statistics.median(gaps(self.writes))


def gaps(writes):
    """The times between consecutive accesses of `writes`, ns."""
    return [b.t - a.t for a, b in zip(writes, writes[1:])]


class PulseGrouper:
    """Groups a trace's accesses, in one pass, into bursts of lptsend's
    sequence. `add` and `finish` raise TraceError, naming `name` and the
    time, at an access lptsend would not make there."""

    def __init__(self, name):
        self.name = name
        self.current = None         # the burst being read
        self.previous_write = None
        self.unit_gaps = Counter()  # every whole exchange's write gaps, ns
        self.exchanges_measured = 0

    def add(self, access):
        """Takes the next access; returns the burst it showed complete, or None."""
        if access.__class__ is Read:
            if self.current is not None:
                self.current.reads.append(access)
            return None
        before, self.previous_write = self.previous_write, access
        if before is None:
            if access.data != INITIAL_DATA:
                self._refuse(access.t, f"a first write of 0x{access.data:02X}, not 0x08")
            return None
        done = None
        if access.clock and not before.clock:
            current = self.current
            if current is None or len(current.rises) == PULSES[current.kind]:
                done = self.finish(next_start=before.t)
                self.current = current = self._next_burst(done, before, access)
            current.rises.append(access.t)
            current.sent = (current.sent << 1) | (access.data_out or 0)
        elif before.clock and not access.clock and self.current is not None:
            self.current.falls.append(access.t)
        if self.current is not None:
            self.current.writes.append(access)
        return done

    def _next_burst(self, previous, setup, rise):
        """The burst lptsend's sequence has after `previous` (None: the first),
        begun by the write `setup` before its first rising edge, `rise`."""
        if previous is None:
            kind, attempt = LONE_PULSE, 1
        elif previous.kind == LONE_PULSE:
            kind, attempt = HANDSHAKE, previous.attempt
        elif previous.kind == TRANSFER or previous.answered:
            kind, attempt = TRANSFER, 0
        elif previous.attempt < MAX_ATTEMPTS:
            kind, attempt = LONE_PULSE, previous.attempt + 1
        else:
            self._refuse(rise.t, f"a clock pulse after the last of {MAX_ATTEMPTS} "
                                  "unanswered handshake attempts")
        if kind == LONE_PULSE and rise.data_out:
            self._refuse(rise.t, f"data out high in handshake attempt {attempt}'s lone pulse")
        return Burst(kind=kind, attempt=attempt, start=setup.t, writes=[setup])

    def finish(self, next_start=None):
        """Completes the burst being read: its reads and writes up to its last
        fall, its answer and its end (at most `next_start`, where the next
        burst starts). Returns it (None if there is none). A burst cut short
        is refused unless the trace ends in it (no `next_start`)."""
        burst = self.current
        if burst is None:
            return None
        self.current = None
        pulses = PULSES[burst.kind]
        pulsed = len(burst.falls) == pulses
        burst.falls += burst.rises[len(burst.falls):]  # a trace cut off in a pulse
        last_fall = burst.falls[-1]
        burst.writes = [w for w in burst.writes if w.t <= last_fall]
        burst.reads = [r for r in burst.reads if burst.rises[0] <= r.t < last_fall]
        for r in burst.reads:
            burst.received = (burst.received << 1) | (r.data_in or 0)
        burst.complete = pulsed and len(burst.reads) == READS[burst.kind]
        if next_start is not None and not burst.complete:
            self._refuse(burst.start, f"a {burst.kind} with {len(burst.falls)} clock pulses "
                                      f"and {len(burst.reads)} reads")
        if burst.complete and burst.kind != LONE_PULSE:
            self.unit_gaps.update(gaps(burst.writes))
            self.exchanges_measured += 1
        # The last fall is held one unit; an exchange's is followed by three more.
        burst.end = last_fall + (4 if burst.is_exchange else 1) * burst.unit()
        if next_start is not None and next_start < burst.end:
            burst.end = next_start
        return burst

    def unit(self):
        """The median write gap of every whole exchange completed (ns, None
        if there is none), and how many gaps that is."""
        return counted_median(self.unit_gaps), sum(self.unit_gaps.values())

    def _refuse(self, t, what):
        raise TraceError(f"{self.name}, at {t} ns: {what}: not the sequence lptsend makes")


def counted_median(counter):
    """statistics.median of the values counted in `counter`; None if none."""
    n = sum(counter.values())
    if n == 0:
        return None
    middle, seen, below = (n - 1) // 2, 0, None
    for value in sorted(counter):
        seen += counter[value]
        if below is None and seen > middle:
            below = value
        if seen > n // 2:
            return below if n % 2 else (below + value) / 2
    return below
