#!/usr/bin/env python3
"""Judges a scripts/qemu-test boot: the guest's serial output and QEMU's
trace of the emulated parallel port's registers (-trace 'parallel_ioport_*').

Usage: qemu-check.py GUEST_LOG TRACE_LOG
Prints one verdict line per check; exit status 0 only when all hold.
"""
import re
import sys

from qemu_checks import Checks
from lptsend_vcd import Trace, TraceError, Write

FAILED_LINE = " ! Failed to initialise link. Check the hardware."
IDLE_STATUS = 0xD8  # the emulated port's status register: pin 12 (bit 5) low
ATTEMPTS = 8
REQUEST = 0xA0


def exchange_writes(byte):
    """The 24 data-register writes that send `byte`, most significant bit first."""
    writes = []
    for k in range(7, -1, -1):
        bit = (byte >> k) & 1
        writes += [bit, bit | 2, bit]
    return writes


# One lptsend run whose handshake is never answered.
BRING_UP = [8] + ([0, 2, 0] + exchange_writes(REQUEST)) * ATTEMPTS
# lptsend-probe sets both outputs low, once.
PROBE = [0]

CHECKS = Checks("qemu-test")
check = CHECKS.check


def guest_runs(text):
    """{name: (status, [output lines])} from the guest's QEMU-TEST markers."""
    runs, current, lines = {}, None, []
    for raw in text.splitlines():
        line = raw.rstrip("\r")
        m = re.search(r"QEMU-TEST begin (\w+)$", line)
        if m:
            current, lines = m.group(1), []
            continue
        m = re.search(r"QEMU-TEST end (\w+) status=(\d+)$", line)
        if m and m.group(1) == current:
            runs[current] = (int(m.group(2)), lines)
            current = None
            continue
        m = re.search(r"QEMU-TEST out (.*)$", line)
        if m and current:
            lines.append(m.group(1))
    return runs


def register_accesses(text):
    """[(op, offset, value)] in order, op 'read' or 'write'."""
    pattern = re.compile(r"parallel_ioport_(read|write) .*addr 0x([0-9a-f]+) val 0x([0-9a-f]+)")
    accesses = []
    for line in text.splitlines():
        m = pattern.search(line)
        if m:
            accesses.append((m.group(1), int(m.group(2), 16), int(m.group(3), 16)))
    return accesses


def traced_accesses(lines):
    """The data bytes written and the data_in levels read, in order, in the
    guest's signal trace (`lines` without their newlines); raises TraceError."""
    trace = Trace((line + "\n" for line in lines), "the guest's signal trace")
    writes, samples = [], []
    for access in trace.accesses():
        if isinstance(access, Write):
            writes.append(access.data)
        else:
            samples.append(access.data_in)
    if trace.cut_off:
        raise TraceError(f"{trace.name} is cut off after {len(writes)} writes")
    return writes, samples


def judge_lptsend_run(runs, name, backend):
    status, lines = runs.get(name, (None, []))
    check(status == 2 and FAILED_LINE in lines and not any("Hit any key" in l for l in lines),
          f"lptsend on {backend} ends with the bring-up's failure line and status 2",
          f"status {status}, last line {lines[-1]!r}" if lines else f"status {status}, no output")


def judge_block(accesses, start, backend):
    """Checks one bring-up's accesses from `start`; returns the index after it."""
    writes, reads, wrong_samples, index = [], 0, [], start
    clock_high_unsampled = False
    while index < len(accesses) and len(writes) < len(BRING_UP):
        op, offset, value = accesses[index]
        if op == "write" and offset == 0:
            writes.append(value)
            clock_high_unsampled = bool(value & 2)
        elif op == "read" and offset == 1:
            reads += 1
            if not clock_high_unsampled or value != IDLE_STATUS:
                wrong_samples.append((index, value))
            clock_high_unsampled = False
        index += 1
    same = writes == BRING_UP
    first_difference = next((i for i, (a, b) in enumerate(zip(writes, BRING_UP)) if a != b), None)
    check(same, f"data register writes of the {backend} run: 8, then 8 x (0 2 0 + the 24 for 0xA0)",
          f"{len(writes)} writes" + ("" if same else f", first difference at write {first_difference}"))
    check(reads == 8 * ATTEMPTS and not wrong_samples,
          f"status reads of the {backend} run: one per bit while the clock is high, each 0xD8",
          f"{reads} reads" + (f", {len(wrong_samples)} out of place or not 0xD8" if wrong_samples else ""))
    return index


def rising_edges(writes):
    return sum(1 for a, b in zip([0] + writes, writes) if b & 2 and not a & 2)


def judge_stopped(guest, runs, register_writes):
    """The stopped run's data register writes, after the probe's (the
    refused runs wrote nothing): the bring-up's own, with the clock's edges
    exactly its 9 an attempt, plus only writes with the clock low at each
    stop and resume; the trace holds the same writes and a comment at each."""
    status, lines = runs.get("stopped", (None, []))
    taken = re.search(r"stop-and-go: (\d+) stops taken", "\n".join(lines))
    stops = int(taken.group(1)) if taken else 0
    try:
        trace = Trace((l + "\n" for l in re.findall(r"QEMU-TEST stopvcd (.*?)\r?$", guest, re.M)),
                      "the stopped run's signal trace")
        traced = [a for a in trace.accesses() if isinstance(a, Write)]
    except TraceError as e:
        check(False, "stopped: the trace of a stopped run", str(e))
        return
    index, clock_high = 0, 0
    for t, _ in trace.comments:
        while index + 1 < len(traced) and traced[index + 1].t <= t:
            index += 1
        clock_high += bool(traced and traced[index].clock)
    stopped = sum(1 for _, text in trace.comments if text.startswith("stopped"))
    continued = sum(1 for _, text in trace.comments if text.startswith("continued"))
    extra = len(register_writes) - len(BRING_UP)
    check(status == 2 and stops >= 2 and rising_edges(register_writes) == rising_edges(BRING_UP)
          and 0 <= extra <= 2 * stops and [w.data for w in traced] == register_writes
          and stopped == continued == stops and clock_high == 0,
          "stopped: Ctrl+Z and fg at random moments through ppdev: the bring-up's own clock edges "
          "at the register, the trace holding every register write and each stop, all with the "
          "clock low",
          f"status {status}, {stops} stops, {extra} writes more than the bring-up's, "
          f"{rising_edges(register_writes)} rising edges (want {rising_edges(BRING_UP)}), "
          f"{len(traced)} traced writes, {stopped}/{continued} comments, {clock_high} with the clock high")


def judge_slow_clock(runs):
    """The hpet clock source: the count is left as the polls, and a line
    says the units are short; the guest's usual clock is reported beside it."""
    status, lines = runs.get("slowclock", (None, []))
    note = next((l for l in lines if l.startswith(" ! Slow clock (")), "")
    count = next((i for i, l in enumerate(lines) if "Bogus IPS count:" in l), None)
    check(status == 0 and note and count is not None and lines[count + 1:count + 2] == [note],
          "on the hpet clock source the line after the count line says the delay unit is short",
          note or f"status {status}, no such line")
    status, lines = runs.get("fastclock", (None, []))
    note = next((l for l in lines if l.startswith(" ! Slow clock (")), "")
    check(status == 0, "back on the guest's usual clock source the upload completes",
          note or "no slow-clock line")


def main():
    guest = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    trace = open(sys.argv[2], encoding="utf-8", errors="replace").read()

    check("QEMU-TEST done" in guest, "the guest booted, ran every case and finished")
    device = re.search(r"QEMU-TEST device (c\S+ .*/dev/parport0)", guest)
    check(device is not None and not re.search(r"QEMU-TEST insmod", guest),
          "parport, parport_pc and ppdev loaded; /dev/parport0 exists",
          device.group(1).split()[0] if device else "no /dev/parport0")

    runs = guest_runs(guest)
    judge_lptsend_run(runs, "ppdev", "/dev/parport0")
    what = "the guest's signal trace (LPTSEND_TRACE) of the /dev/parport0 run shows the same writes"
    try:
        writes, samples = traced_accesses(re.findall(r"QEMU-TEST vcd (.*?)\r?$", guest, re.M))
        check(writes == BRING_UP and samples == [0] * (8 * ATTEMPTS), what,
              f"{len(writes)} data writes, {len(samples)} samples")
    except TraceError as e:
        check(False, what, str(e))
    judge_lptsend_run(runs, "io", "io:0x378")
    judge_slow_clock(runs)
    status, lines = runs.get("probe", (None, []))
    check(status == 0 and "Inputs, status register 0xD8:" in lines,
          "lptsend-probe reads the status register as 0xD8",
          next((l for l in lines if l.startswith("Inputs")), f"status {status}, no reading"))

    for name, says in (("missing", ["opening /dev/parport1", "modprobe ppdev"]),
                       ("busy", ["claiming /dev/parport0", "refused exclusive use", "rmmod lp"])):
        status, lines = runs.get(name, (None, []))
        # The report is broken at blanks over several lines: read it whole.
        start = next((i for i, l in enumerate(lines) if l.startswith("Device unavailable")), None)
        report = ""
        if start is not None:
            end = next((i for i in range(start, len(lines)) if lines[i].startswith("Hit any key")),
                       len(lines))
            report = " ".join(lines[start:end])
        check(status == 5 and all(part in report for part in says),
              f"the refusal of a {name} port is reported with its cause (status 5)",
              report[:70] + "..." if report else f"status {status}, no report")

    accesses = register_accesses(trace)
    data_writes = [v for op, off, v in accesses if op == "write" and off == 0]
    check(len(accesses) > 0, "QEMU traced the port's registers", f"{len(accesses)} accesses")
    start = next((i for i, a in enumerate(accesses) if a == ("write", 0, 8)), None)
    if start is None:
        check(False, "lptsend's first write (8) reached the data register")
    else:
        kernel_writes = sum(1 for op, off, _ in accesses[:start] if op == "write" and off == 0)
        after_ppdev = judge_block(accesses, start, "/dev/parport0")
        next_start = next((i for i in range(after_ppdev, len(accesses))
                           if accesses[i][0] == "write" and accesses[i][1] == 0), len(accesses))
        after_io = judge_block(accesses, next_start, "io:0x378")
        rest = [v for op, off, v in accesses[after_io:] if op == "write" and off == 0]
        check(rest[:len(PROBE)] == PROBE,
              "after the two runs the probe's one write of 0 reached the data register",
              f"{kernel_writes} writes of the kernel's port probing before, "
              f"{len(data_writes)} data writes in all; after the runs: {rest[:8]}")
        judge_stopped(guest, runs, rest[len(PROBE):])

    return CHECKS.verdict()


if __name__ == "__main__":
    sys.exit(main())
