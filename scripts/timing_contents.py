"""What a signal trace holds, for scripts/timing-diagram: the handshake
attempts, the transfer exchanges and their answers, and the bursts the
picture draws. The trace is read once, as a stream: in full up to the last
exchange drawn, then only its single lines, to count (and check) the
exchanges after it. Python 3 standard library only.
"""

from dataclasses import dataclass, field

from lptsend_exchanges import HANDSHAKE, LONE_PULSE, PulseGrouper, gaps
from lptsend_vcd import TraceError
from timing_words import hex2, numbers, plural


@dataclass
class Contents:
    """What a trace holds, and the bursts the picture draws."""
    first: int   # the first transfer exchange drawn, counted from 0
    count: int   # how many are drawn
    attempts: int = 0          # whole handshake attempts, up to the answered one
    lone: object = None        # the answered attempt's lone pulse (a Burst)
    handshake: object = None   # and its exchange (0xA0 answered 0x80)
    first_start: int = None    # where transfer exchange 0 starts, ns
    window: list = field(default_factory=list)  # the transfer exchanges drawn
    exchanges: int = 0         # whole transfer exchanges in the trace
    last_sent: int = None      # what the last of them sent
    wrong_answer: tuple = None  # (exchange, answer): the first not answered its number
    partial: bool = False      # it ends inside a burst, or is cut off
    last_lone: object = None   # the lone pulse of the attempt being read

    def add(self, burst):
        """Takes the bursts in trace order; True once the window is complete."""
        if not burst.complete:
            self.partial = True  # the trace ends inside it
        if burst.kind == LONE_PULSE:
            self.last_lone = burst
            return False
        if burst.kind == HANDSHAKE:
            if burst.complete:
                self.attempts = burst.attempt
            if burst.answered:
                self.lone, self.handshake = self.last_lone, burst
            return False
        if not burst.complete:
            return False
        if self.exchanges == 0:
            self.first_start = burst.start
        if self.first <= self.exchanges < self.first + self.count:
            self.window.append(burst)
        self.count_exchange(burst.sent, burst.received)
        return self.exchanges == self.first + self.count

    def count_exchange(self, sent, received):
        """The device answers exchange k with k modulo 256; lptsend stops at
        the first other answer (not looking at exchange 0's)."""
        if self.exchanges > 0 and received != self.exchanges % 256 and not self.wrong_answer:
            self.wrong_answer = (self.exchanges, received)
        self.last_sent = sent
        self.exchanges += 1

    @property
    def ending(self):
        """None for a transfer that ends with its closing exchange; else why
        the trace holds no closing exchange, in words."""
        if self.partial:
            return "cut off"
        if self.wrong_answer:
            k, answer = self.wrong_answer
            return f"stopped by the device's answer {hex2(answer)} to exchange {k}"
        if self.last_sent != 0:
            return "stopped without its closing 0x00"
        return None

    @property
    def file_bytes(self):
        """The length of the file uploaded (only if ending is None): every
        exchange but the closing one."""
        return self.exchanges - 1

    def is_closing(self, index):
        return self.ending is None and index == self.exchanges - 1


def read_trace(trace, first, count, fewer_will_do=False):
    """Reads `trace` (an lptsend_vcd.Trace) in one pass; returns the Contents
    with transfer exchanges `first` to `first + count - 1` drawn, and the
    PulseGrouper that measured the delay unit. Raises TraceError for a trace
    not of lptsend's sequence, one without an answered handshake, or one
    that lacks a drawn exchange (unless `fewer_will_do` and it holds the
    first)."""
    pulses, contents = PulseGrouper(trace.name), Contents(first, count)
    complete = False
    for access in trace.accesses():
        burst = pulses.add(access)
        if burst is not None and contents.add(burst):
            complete = True
            break
    else:
        burst = pulses.finish()
        if burst is not None:
            contents.add(burst)
    if complete:
        read_the_rest(trace, pulses, contents)
    contents.partial = contents.partial or trace.cut_off
    cut = ", and the trace is cut off" if trace.cut_off else \
        ", and it ends inside an attempt" if contents.partial else ""
    if contents.handshake is None:
        raise TraceError(f"{trace.name}: no handshake answered (0xA0 answered 0x80) in "
                         f"{plural(contents.attempts, 'attempt')}: the trace holds no "
                         f"transfer{cut}")
    if len(contents.window) < count and not (fewer_will_do and contents.window):
        cut = ", and the trace is cut off" if trace.cut_off else ""
        held = numbers(range(contents.exchanges)) if contents.exchanges else "no exchange"
        asked = numbers(range(first, first + count))
        raise TraceError(f"{trace.name}: its transfer holds {held}, not {asked} "
                         f"(--exchanges){cut}")
    return contents, pulses


def read_the_rest(trace, pulses, contents):
    """Counts and checks the exchanges after the drawn ones from the trace's
    single lines alone: once linked, lptsend makes no pulse outside an
    exchange of eight, each with its eight reads."""
    pending = pulses.current  # begun by the rising edge that completed the window
    rises, sent, level = len(pending.rises), pending.sent, pulses.previous_write.data_out
    received, reads = 0, 0
    for r in pending.reads:
        received, reads = received << 1 | r.data_in, reads + 1
    for name, value in trace.level_changes():
        if name == "clock":
            if value:
                if rises == 8:
                    if reads != 8:
                        raise TraceError(
                            f"{trace.name}: transfer exchange {contents.exchanges} has {reads} "
                            "reads, not 8: not the sequence lptsend makes")
                    contents.count_exchange(sent, received)
                    rises = sent = received = reads = 0
                rises += 1
                sent = sent << 1 | level
        elif name == "data_out":
            level = value
        else:
            received, reads = received << 1 | value, reads + 1
    if rises == 8 and reads == 8:
        contents.count_exchange(sent, received)
    else:
        contents.partial = True


def undisturbed(contents):
    """No gap between two writes of the drawn exchanges is over 2 units:
    the machine did not interrupt a phase the picture shows."""
    for ex in [contents.handshake] + contents.window:
        if any(gap > 2 * ex.unit() for gap in gaps(ex.writes)):
            return False
    return True
