#!/usr/bin/env python3
"""Judges a scripts/qemu-gpio-test boot: the guest's serial output, where
each run of lptsend or lptsend-probe is a marked block holding its output,
its exit status and the test chip's state afterwards (its debugfs counts
and the received bytes' size and SHA-256).

Usage: qemu-gpio-check.py GUEST_LOG WORK_DIR
WORK_DIR holds the files uploaded (upload.bin, small.bin, tiny.bin). Prints one verdict line per check and the figures measured;
exit status 0 only when all hold.

An upload is judged by the waveform it must have made: the initial write,
A handshake attempts (a lone pulse, 3 writes, and an exchange each) and E
exchanges once linked, each exchange 24 writes (one SET_VALUES of OUT and
CLOCK each, which the chip sees as one set_multiple call), 8 reads (one
GET_VALUES of IN each, one get call) and 8 rising edges of CLOCK.
"""
import hashlib
import os
import re
import sys
from dataclasses import dataclass
from typing import Callable

from qemu_checks import Checks
from lptsend_vcd import Trace, TraceError, Write

HOLDER = "lptsend-test-holder"
TEST_LINES = ("0 OUT, 1 CLOCK, 2 IN, 3 SPARE3, 4 SPARE4, 5 SPARE5 (in use by "
              f"'{HOLDER}'), 6 SPARE6, 7 SPARE7")
COMPLETED = "100% completed!"
WRONG_REPLY = "An error in the communication channel was detected. Please make sure the"
NO_LINK = "! Failed to initialise link. Check the hardware."


def waveform(attempts, exchanges):
    """(writes, reads, rising edges) of a run as described above."""
    return (1 + attempts * (3 + 24) + exchanges * 24,
            (attempts + exchanges) * 8,
            attempts * 9 + exchanges * 8)


@dataclass
class Upload:
    name: str
    status: int
    says: str  # a line of lptsend's output, blanks around it dropped
    attempts: int  # handshake attempts made; linked at the last unless 8 fail
    exchanges: int  # exchanges once linked
    file: str  # the file uploaded
    received: Callable[[dict], bytes]  # what the device keeps, from the files
    linked: bool = True
    # OUT and CLOCK at the pins after the run (bits 0, 1); None: both low as
    # the device sees them, through the inverting stage when there is one.
    levels: int = None
    # Whether the device linked, when it differs from lptsend's view.
    device_linked: bool = None
    # The bias the chip was asked for on IN (line 2): "pull_up", "pull_down",
    # "bias_disabled" or None.
    bias: str = None

    def lowered_at_release(self, files):
        """Whether the last write left data out high (the last byte sent
        ends in a 1 bit), so that the end of the run writes the lines low."""
        sent = files[self.file] + b"\0" if self.linked else b"\xa0"
        return bool(sent[self.exchanges - 1 if self.linked else 0] & 1)


def with_zero(name):
    return lambda files: files[name] + b"\0"


UPLOADS = [
    Upload("upload", 0, COMPLETED, 1, 5001, "upload", with_zero("upload")),
    # phase=3: the byte boundaries line up at attempt 8 - 3.
    Upload("phase3", 0, COMPLETED, 5, 301, "small", with_zero("small")),
    # bad_reply_at=100: exchange 100 answered ~100; lptsend stops there.
    Upload("bad_reply", 1, WRONG_REPLY, 1, 101, "upload", lambda files: files["upload"][:101]),
    # silent_at=300: gone after 300 bytes; exchange 300 reads all low.
    Upload("silent_at", 1, WRONG_REPLY, 1, 301, "upload", lambda files: files["upload"][:300]),
    Upload("trace", 0, COMPLETED, 1, 21, "tiny", with_zero("tiny")),
    Upload("strace_tiny", 0, COMPLETED, 1, 21, "tiny", with_zero("tiny")),
    Upload("strace_small", 0, COMPLETED, 1, 301, "small", with_zero("small")),
    # !OUT,!CLOCK,!IN through the chip's inverting stage: the same wire.
    Upload("active_low", 0, COMPLETED, 1, 5001, "upload", with_zero("upload")),
    # !OUT alone active-low: the device gets 0x5F for 0xA0, never links and
    # goes on answering 0x80, which lptsend takes for the link; the second
    # exchange's reply is the first compared, and wrong. OUT ends high at its
    # pin (logical low), CLOCK low. A pull-up on IN.
    Upload("mixed_active_low", 1, WRONG_REPLY, 1, 2, "tiny", lambda files: b"",
           levels=0x01, device_linked=False, bias="pull_up"),
    Upload("bias", 0, COMPLETED, 1, 301, "small", with_zero("small"), bias="pull_down"),
    # silent=1: a dead input line, eight attempts read 0x00.
    Upload("silent", 2, NO_LINK, 8, 0, "upload", lambda files: b"", linked=False),
]

CHECKS = Checks("qemu-gpio-test")
check = CHECKS.check


def guest_runs(text):
    """{name: (status, [output lines], {state name: value}, (size, sha256))}."""
    runs, current = {}, None
    for raw in text.splitlines():
        line = raw.rstrip("\r")
        m = re.search(r"QEMU-TEST begin (\w+)$", line)
        if m:
            current, lines, state, received = m.group(1), [], {}, None
            continue
        if current is None:
            continue
        m = re.search(r"QEMU-TEST end (\w+) status=(\d+)$", line)
        if m and m.group(1) == current:
            runs[current] = (int(m.group(2)), lines, state, received)
            current = None
            continue
        m = re.search(r"QEMU-TEST out (.*)$", line)
        if m:
            lines.append(m.group(1))
            continue
        m = re.search(r"QEMU-TEST state (\w+) (\S+)$", line)
        if m:
            state[m.group(1)] = int(m.group(2), 0)
            continue
        m = re.search(r"QEMU-TEST received (\d+) ([0-9a-f]{64})$", line)
        if m:
            received = (int(m.group(1)), m.group(2))
    return runs


def run_of(runs, name):
    return runs.get(name, (None, [], {}, None))


def judge_upload(run, upload, files):
    status, lines, state, received = run
    stripped = [l.strip() for l in lines]
    check(status == upload.status and upload.says in stripped,
          f"{upload.name}: status {upload.status}, \"{upload.says}\"",
          f"status {status}" if status == upload.status and upload.says in stripped
          else f"status {status}, last lines {lines[-2:]}")

    writes, reads, edges = waveform(upload.attempts, upload.exchanges)
    lowered = upload.lowered_at_release(files)
    kept = upload.received(files)
    device_linked = upload.linked if upload.device_linked is None else upload.device_linked
    expected = {
        "set_multiple": writes + lowered, "get": reads, "set": 0, "rising_edges": edges,
        "breaches": 0, "linked": int(device_linked),
        "linked_at_pulse": 9 * upload.attempts if device_linked else 0,
        "exchanges": len(kept), "received_dropped": 0,
        # One request of OUT and CLOCK as outputs, one of IN as input, with
        # the bias asked for on IN alone.
        "direction_output": 2, "direction_input": 1, "made_output": 0x03, "made_input": 0x04,
        "pull_up": 0, "pull_down": 0, "bias_disabled": 0,
    }
    if upload.bias:
        expected[upload.bias] = 0x04
    wrong = [f"{name} {state.get(name)} (not {value})" for name, value in expected.items()
             if state.get(name) != value]
    # OUT and CLOCK as the device sees them, through the stage when there is one.
    levels = upload.levels if upload.levels is not None else 3 if state.get("inverted") else 0
    if state.get("levels", 0) & 3 != levels:
        wrong.append(f"levels 0x{state.get('levels', 0):02x} (OUT and CLOCK at their pins "
                     f"not 0x{levels:02x})")
    check(not wrong,
          f"{upload.name}: each write one set_multiple of both lines, each read one get, "
          f"{upload.attempts} attempt(s), {upload.exchanges} exchanges once linked"
          + (", the lines lowered at the end" if lowered else "") + ", no wire rule broken, "
          + ("both outputs left low" if upload.levels is None else
             f"the pins of OUT and CLOCK left at 0x{upload.levels:02x}")
          + ", OUT and CLOCK made outputs and IN an input"
          + (f" with {upload.bias}" if upload.bias else " without bias"),
          "; ".join(wrong) if wrong else
          f"{writes} SET_VALUES, {reads} GET_VALUES, {edges} rising edges: "
          f"{(writes - 1 - 3 * upload.attempts) / (upload.attempts + upload.exchanges):.0f} sets "
          f"and {reads / (upload.attempts + upload.exchanges):.0f} gets an exchange")

    want = (len(kept), hashlib.sha256(kept).hexdigest())
    check(received == want, f"{upload.name}: the device received {len(kept)} bytes as sent",
          "" if received == want else f"got (size, SHA-256) {received}, wanted {want}")


def judge_trace(guest, run, tiny):
    """The guest's signal trace against what the chip saw and the device answered."""
    _, _, state, _ = run
    lines = re.findall(r"QEMU-TEST vcd (.*?)\r?$", guest, re.M)
    try:
        trace = Trace((line + "\n" for line in lines), "the guest's signal trace")
        accesses = list(trace.accesses())
    except TraceError as e:
        check(False, "trace: LPTSEND_TRACE over GPIO", str(e))
        return
    writes = [a for a in accesses if isinstance(a, Write)]
    reads = [a for a in accesses if not isinstance(a, Write)]
    # data_out at each rising clock edge: the lone pulse, 0xA0, then the file and 0x00.
    bits, clock = [], 0
    for w in writes:
        if w.clock and not clock:
            bits.append(w.data_out)
        clock = w.clock
    sent = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(1, len(bits) - 7, 8))
    answers = bytes(int("".join(map(str, [r.data_in for r in reads[i:i + 8]])), 2)
                    for i in range(0, len(reads), 8))
    ok = (len(writes) == state.get("set_multiple") and len(reads) == state.get("get")
          and sent == b"\xa0" + tiny + b"\0" and answers == bytes([0x80] + list(range(21)))
          and "gpio:lptsend-test:OUT,CLOCK,IN" in (trace.port or ""))
    # Transfer exchange k starts at write 1 + 27 + 24 k: the time of one,
    # 27 delay units and 32 ioctls, from exchanges 1 to 20.
    starts = [writes[28 + 24 * k].t for k in (1, 20)] if len(writes) > 28 + 24 * 20 else [0, 0]
    exchange_us = (starts[1] - starts[0]) / 19 / 1000
    check(ok, "trace: LPTSEND_TRACE over GPIO holds every write and read the chip saw, "
              "the bytes sent and the device's answers",
          f"{len(writes)} writes, {len(reads)} reads (chip: {state.get('set_multiple')}, "
          f"{state.get('get')}); sent {sent[:4].hex()}..., answers {answers[:4].hex()}...; "
          f"port {trace.port!r}; an exchange took {exchange_us:.0f} us in the guest")


def judge_stopped(run, name, upload, files):
    """An upload stopped with Ctrl+Z and continued at random moments: the
    chip saw the plain upload's edges and reads, and every stop and resume
    (lines low, given back, requested again, driven as they were) added
    only writes with the clock low and requests."""
    status, lines, state, received = run
    whole = "\n".join(lines)
    taken = re.search(r"stop-and-go: (\d+) stops taken", whole)
    stops = int(taken.group(1)) if taken else 0
    check(status == 0 and COMPLETED in whole and stops >= 3,
          f"{name}: Ctrl+Z and fg at random moments of the upload, and it completes",
          f"{stops} stops" if status == 0 else f"status {status}, {stops} stops, last {lines[-2:]}")
    writes, reads, edges = waveform(upload.attempts, upload.exchanges)
    lowered = upload.lowered_at_release(files)
    kept = upload.received(files)
    expected = {"get": reads, "rising_edges": edges, "breaches": 0, "linked": 1,
                "exchanges": len(kept), "received_dropped": 0,
                "direction_output": 2 * (1 + stops), "direction_input": 1 + stops}
    wrong = [f"{n} {state.get(n)} (not {v})" for n, v in expected.items() if state.get(n) != v]
    sets = state.get("set_multiple", 0)
    if not writes + lowered <= sets <= writes + lowered + 2 * stops:
        wrong.append(f"set_multiple {sets} (not {writes + lowered} + up to 2 a stop)")
    if state.get("levels", 0) & 3:
        wrong.append(f"levels 0x{state.get('levels', 0):02x} (OUT and CLOCK not left low)")
    want = (len(kept), hashlib.sha256(kept).hexdigest())
    if received != want:
        wrong.append(f"received (size, SHA-256) {received}, not {want}")
    check(not wrong, f"{name}: exactly the upload's {edges} rising edges, {reads} reads and "
                     f"{len(kept)} bytes, the lines requested again after each stop",
          "; ".join(wrong) if wrong else f"{sets - writes - lowered} writes for {stops} stops")


def judge_stopped_trace(guest, run):
    """The trace of a stopped upload: each stop and resume is a comment,
    taken with the clock low, and the trace holds every write the chip saw."""
    status, lines, state, _ = run
    taken = re.search(r"stop-and-go: (\d+) stops taken", "\n".join(lines))
    stops = int(taken.group(1)) if taken else 0
    vcd = re.findall(r"QEMU-TEST stopvcd (.*?)\r?$", guest, re.M)
    try:
        trace = Trace((line + "\n" for line in vcd), "the stopped upload's signal trace")
        writes = [a for a in trace.accesses() if isinstance(a, Write)]
    except TraceError as e:
        check(False, "stopped_trace: the trace of a stopped upload", str(e))
        return
    clock_high = []
    index = 0
    for t, text in trace.comments:
        while index + 1 < len(writes) and writes[index + 1].t <= t:
            index += 1
        if writes and writes[index].clock:
            clock_high.append((t, text))
    stopped = sum(1 for _, text in trace.comments if text.startswith("stopped"))
    continued = sum(1 for _, text in trace.comments if text.startswith("continued"))
    check(status == 0 and stops >= 1 and stopped == continued == stops and not clock_high
          and len(writes) == state.get("set_multiple"),
          "stopped_trace: the trace shows each stop and resume, all with the clock low, "
          "and every write the chip saw",
          f"{stops} stops, {stopped} stop and {continued} resume comments, "
          f"{len(clock_high)} with the clock high; {len(writes)} writes "
          f"(chip: {state.get('set_multiple')})")


def syscall_counts(guest, name):
    counts = {}
    for m in re.finditer(rf"QEMU-TEST calls {name} +[\d.]+ +[\d.]+ +\d+ +(\d+) +(?:\d+ +)?(\w+)\r?$",
                         guest, re.M):
        if m.group(2) != "total":
            counts[m.group(2)] = int(m.group(1))
    return counts


def judge_syscalls(guest, runs, files):
    small, large = syscall_counts(guest, "tiny"), syscall_counts(guest, "small")
    extra = len(files["small"]) - len(files["tiny"])
    if not small or not large:
        check(False, "strace: the system calls of two uploads were counted")
        return
    per_byte = (large.get("ioctl", 0) - small.get("ioctl", 0)) / extra
    others = {name: large.get(name, 0) - small.get(name, 0)
              for name in set(small) | set(large) if name != "ioctl"}
    others = {name: d for name, d in sorted(others.items()) if d}
    # The 300-byte upload has a progress point: a stat and two writes of
    # the screen. A slow-clock line in one run and not the other (the
    # guest's clock reads close to the threshold under emulation) is one
    # write more or less.
    told = [any("Slow clock" in line for line in run_of(runs, name)[1])
            for name in ("strace_tiny", "strace_small")]
    allowed = {"newfstatat": 1, "write": 2 + told[1] - told[0]}
    beyond = {name: d for name, d in others.items() if d > allowed.get(name, 0) or d < 0}
    check(per_byte == 32 and not beyond,
          f"strace: {extra} more bytes cost 32 ioctls a byte (24 SET_VALUES, 8 GET_VALUES) and "
          "nothing else but the progress points",
          f"ioctl {small.get('ioctl')} -> {large.get('ioctl')}: {per_byte:.3f} a byte; other calls "
          + (", ".join(f"{n} {d:+d}" for n, d in others.items()) or "unchanged"))


def judge_refusals(runs):
    for name, status_wanted, says in (
            ("held", 5, ["requesting as an input IN (line 5) of /dev/gpiochip",
                         f"Line 5 (SPARE5) is in use by '{HOLDER}'"]),
            ("no_chip", 5, ["looking for the GPIO chip 'nosuch': no chip has that label",
                            "'lptsend-test' (8 lines)"]),
            ("no_line", 5, ["finding line CLK (CLOCK) on /dev/gpiochip", "Its lines: " + TEST_LINES]),
            ("nobody", 5, ["Permission denied (opening /dev/gpiochip", "Only root may use",
                           "60-lptsend-gpio.rules", "usermod -aG"])):
        status, lines, _, _ = run_of(runs, name)
        # The report is broken at blanks over several lines: read it whole.
        whole = " ".join(lines)
        report = whole if all(part in whole for part in says) else ""
        check(status == status_wanted and report != "",
              f"{name}: status {status_wanted}, the refusal says {' / '.join(says)}",
              report if report else f"status {status}, {lines[-2:] or 'no output'}")


def judge_probe(runs, name, status_byte, row):
    status, lines, state, _ = run_of(runs, name)
    wanted = [f"Input, status register 0x{status_byte:02X}:", row,
              "Outputs, data register 0x00:", "  line OUT    data out  data bit 0 = 0   low",
              "  line CLOCK  clock     data bit 1 = 0   low"]
    missing = [w for w in wanted if w not in lines]
    counts = (state.get("set_multiple"), state.get("get"))
    check(status == 0 and not missing and counts == (1, 1),
          f"{name}: lptsend-probe shows IN as the chip presents it and both outputs low, "
          "with one set and one get",
          f"{row.strip()}" if not missing else f"status {status}, missing {missing}, counts {counts}")


def main():
    guest = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    files = {name: open(os.path.join(sys.argv[2], name + ".bin"), "rb").read()
             for name in ("upload", "small", "tiny")}
    runs = guest_runs(guest)

    uptimes = dict(re.findall(r"QEMU-TEST uptime (start|end) ([\d.]+)", guest))
    failures = re.findall(r"QEMU-TEST (\w+(?: \S+)? failed)", guest)
    check("QEMU-TEST done" in guest and not failures,
          "the guest booted, loaded and reloaded the module, ran every run and finished",
          f"booted in {uptimes.get('start')} s, runs until {uptimes.get('end')} s of uptime"
          if not failures else ", ".join(failures))

    chip = re.search(r"QEMU-TEST gpio (gpiochip\d+): GPIOs \d+-\d+, lptsend-test:", guest)
    held = re.search(rf"QEMU-TEST gpio +gpio-\d+ \(SPARE5 +\|{HOLDER} *\) out", guest)
    check(chip is not None and held is not None,
          f"the kernel lists the chip lptsend-test with SPARE5 held by {HOLDER}",
          chip.group(1) if chip else "no such chip in /sys/kernel/debug/gpio")
    device = re.search(r"QEMU-TEST device (\S+) .*(/dev/gpiochip\d+)", guest)
    check(device is not None and device.group(1).startswith("c"),
          "the chip's character device exists", " ".join(device.groups()) if device else "none")

    for upload in UPLOADS:
        if upload.name not in runs:
            check(False, f"{upload.name}: the run took place")
            continue
        judge_upload(runs[upload.name], upload, files)
    judge_trace(guest, run_of(runs, "trace"), files["tiny"])
    for name in ("stopped_1", "stopped_2"):
        judge_stopped(run_of(runs, name), name, UPLOADS[0], files)
    judge_stopped_trace(guest, run_of(runs, "stopped_trace"))
    judge_probe(runs, "probe", 0x20, "  line IN     data in   status bit 5 = 1   high")
    judge_probe(runs, "probe_active_low", 0x00,
                "  line IN     data in   status bit 5 = 0   high  active-low")
    judge_refusals(runs)
    judge_syscalls(guest, runs, files)

    status, lines, state, _ = run_of(runs, "bench")
    timings = dict(re.findall(r"^(SET_VALUES|GET_VALUES|exchange) \d+ \w+, (\d+) ns each", "\n".join(lines),
                              re.M))
    count = 20000
    # The last write of the exchanges leaves data out high: the release lowers it.
    sets, gets = count + 24 * (count // 32) + 1, count + 8 * (count // 32)
    check(status == 0 and len(timings) == 3
          and (state.get("set_multiple"), state.get("get")) == (sets, gets),
          "bench: lptsend's GPIO adapter timed, each write one set_multiple and each read one get",
          f"one SET_VALUES {timings.get('SET_VALUES')} ns, one GET_VALUES {timings.get('GET_VALUES')} "
          f"ns, an exchange's 32 ioctls {timings.get('exchange')} ns (under QEMU's software "
          "emulation)" if len(timings) == 3 else f"status {status}, {lines[-2:]}")

    log = re.findall(r"QEMU-TEST dmesg (.*?)\r?$", guest, re.M)
    alarms = [l for l in log if re.search(r"WARNING:|BUG:|Oops|Call Trace|cut here", l)]
    check(log != [] and not alarms, "the kernel logged no warning from the module's first load on",
          alarms[0] if alarms else f"{len(log)} lines logged")

    unload = re.search(r"QEMU-TEST rmmod status=(\d+)", guest)
    check(unload is not None and unload.group(1) == "0", "the module unloads at the end",
          f"rmmod status {unload.group(1)}" if unload else "not tried")

    return CHECKS.verdict()


if __name__ == "__main__":
    sys.exit(main())
