#!/usr/bin/env python3
"""Judges a scripts/qemu-gpio-test boot: the guest's serial output, where
each run is a marked block holding its output, its exit status and the test
chip's state afterwards (its debugfs counts and the received bytes' size and
SHA-256).

Usage: qemu-gpio-check.py GUEST_LOG UPLOAD_FILE SMALL_FILE
Prints one verdict line per check; exit status 0 only when all hold.

A run against the device is judged by the waveform it must have made: the
initial write, A handshake attempts (a lone pulse, 3 writes, and an exchange
each) and E exchanges once linked, each exchange 24 writes (one SET_VALUES
of OUT and CLOCK each), 8 reads (one GET_VALUES of IN each) and 8 rising
edges of CLOCK. To judge another program on the same chip, add a row to
UPLOADS.
"""
import hashlib
import re
import sys
from dataclasses import dataclass
from typing import Callable

HOLDER = "lptsend-test-holder"
LINE_NAMES = ["OUT", "CLOCK", "IN", "SPARE3", "SPARE4", "SPARE5", "SPARE6", "SPARE7"]
HELD_LINE = 5


def waveform(attempts, exchanges):
    """(writes, reads, rising edges) of a run as described above."""
    return (1 + attempts * (3 + 24) + exchanges * 24,
            (attempts + exchanges) * 8,
            attempts * 9 + exchanges * 8)


@dataclass
class Upload:
    name: str
    status: int
    says: str  # a line of the program's output
    attempts: int  # handshake attempts made; linked at the last unless 8 fail
    exchanges: int  # exchanges once linked
    received: Callable[[dict], bytes]  # what the device keeps, from the files
    linked: bool = True
    counts_printed: bool = True  # the program prints "writes W reads R"


def with_zero(name):
    return lambda files: files[name] + b"\0"


UPLOADS = [
    Upload("upload", 0, "uploaded 5000 bytes and the closing 0x00", 1, 5001, with_zero("upload")),
    Upload("active_low", 0, "uploaded 5000 bytes and the closing 0x00", 1, 5001, with_zero("upload")),
    # phase=3: the byte boundaries line up at attempt 8 - 3.
    Upload("phase3", 0, "uploaded 300 bytes and the closing 0x00", 5, 301, with_zero("small")),
    # bad_reply_at=100: exchange 100 answered ~100; the program stops there.
    Upload("bad_reply", 4, "exchange 100: read 0x9B, expected 0x64", 1, 101,
           lambda files: files["upload"][:101]),
    # silent_at=300: gone after 300 bytes; exchange 300 reads all low.
    Upload("silent_at", 4, "exchange 300: read 0x00, expected 0x2C", 1, 301,
           lambda files: files["upload"][:300]),
    # silent=1: a dead input line, eight attempts read 0x00.
    Upload("silent", 3, "no link after 8 attempts", 8, 0, lambda files: b"", linked=False),
]

results = []


def check(ok, what, detail=""):
    results.append(ok)
    line = ("PASS " if ok else "FAIL ") + what
    if detail:
        line += ": " + detail
    print(line)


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


def judge_upload(run, upload, files):
    status, lines, state, received = run
    took = next((l for l in lines if l.startswith("took ")), "")
    check(status == upload.status and upload.says in lines,
          f"{upload.name}: status {upload.status}, \"{upload.says}\"",
          f"status {status}, {took}" if status == upload.status and upload.says in lines
          else f"status {status}, last lines {lines[-2:]}")

    writes, reads, edges = waveform(upload.attempts, upload.exchanges)
    kept = upload.received(files)
    expected = {
        "set_multiple": writes, "get": reads, "set": 0, "rising_edges": edges,
        "breaches": 0, "linked": int(upload.linked),
        "linked_at_pulse": 9 * upload.attempts if upload.linked else 0,
        "exchanges": len(kept), "received_dropped": 0,
        # One request of OUT and CLOCK as outputs, one of IN as input.
        "direction_output": 2, "direction_input": 1,
    }
    wrong = [f"{name} {state.get(name)} (not {value})" for name, value in expected.items()
             if state.get(name) != value]
    if state.get("levels", 0) & 2:
        wrong.append(f"levels 0x{state['levels']:02x} (CLOCK not left low)")
    if upload.counts_printed and f"writes {writes} reads {reads}" not in lines:
        made = next((l for l in lines if l.startswith("writes ")), "no count")
        wrong.append(f"the program made {made!r}, not writes {writes} reads {reads}")
    check(not wrong,
          f"{upload.name}: one set_multiple per write, one get per read, {upload.attempts} attempt(s), "
          f"{upload.exchanges} exchanges once linked, no wire rule broken",
          "; ".join(wrong) if wrong else f"{writes} writes, {reads} reads, {edges} rising edges")

    want = (len(kept), hashlib.sha256(kept).hexdigest())
    check(received == want, f"{upload.name}: the device received {len(kept)} bytes as sent",
          "" if received == want else f"got (size, SHA-256) {received}, wanted {want}")


def main():
    guest = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    files = {"upload": open(sys.argv[2], "rb").read(), "small": open(sys.argv[3], "rb").read()}
    runs = guest_runs(guest)

    uptimes = dict(re.findall(r"QEMU-TEST uptime (start|end) ([\d.]+)", guest))
    failures = re.findall(r"QEMU-TEST (\w+(?: \S+)? failed)", guest)
    check("QEMU-TEST done" in guest and not failures,
          "the guest booted, loaded and reloaded the module, ran every run and finished",
          f"booted in {uptimes.get('start')} s, runs until {uptimes.get('end')} s of uptime"
          if not failures else ", ".join(failures))

    status, lines, _, _ = runs.get("chip", (None, [], {}, None))
    listed = [re.match(r"line (\d) (\S+) (input|output)( used)? consumer \"(.*)\"$", l) for l in lines]
    listed = [m.groups() for m in listed if m]
    names = [name for _, name, _, _, _ in listed]
    used = [(int(offset), consumer) for offset, _, _, is_used, consumer in listed if is_used]
    check(status == 0 and any(" label lptsend-test lines 8" in l for l in lines) and names == LINE_NAMES
          and used == [(HELD_LINE, HOLDER)],
          f"the chip lptsend-test has 8 named lines, line {HELD_LINE} held by {HOLDER}",
          f"status {status}, names {names}, used {used}")
    device = re.search(r"QEMU-TEST device (\S+) .*(/dev/gpiochip\d+)", guest)
    check(device is not None and device.group(1).startswith("c"),
          "the chip's character device exists", " ".join(device.groups()) if device else "none")

    for upload in UPLOADS:
        if upload.name not in runs:
            check(False, f"{upload.name}: the run took place")
            continue
        judge_upload(runs[upload.name], upload, files)

    for name, says in (("held", ["EBUSY", f'is in use by "{HOLDER}"']),
                       ("nobody", ["EACCES", "opening /dev/gpiochip"])):
        status, lines, _, _ = runs.get(name, (None, [], {}, None))
        report = next((l for l in lines if all(part in l for part in says)), "")
        check(status == 5 and report != "", f"{name}: the kernel's refusal is reported ({', '.join(says)})",
              report if report else f"status {status}, {lines[-1:] or 'no output'}")

    status, lines, _, _ = runs.get("bench", (None, [], {}, None))
    timings = [l for l in lines if re.match(r"(SET|GET)_VALUES \d+ calls, \d+ ns each$", l)]
    check(status == 0 and len(timings) == 2, "bench: one SET_VALUES and one GET_VALUES timed",
          "; ".join(timings) if timings else f"status {status}")

    log = re.findall(r"QEMU-TEST dmesg (.*?)\r?$", guest, re.M)
    alarms = [l for l in log if re.search(r"WARNING:|BUG:|Oops|Call Trace|cut here", l)]
    check(log != [] and not alarms, "the kernel logged no warning from the module's first load on",
          alarms[0] if alarms else f"{len(log)} lines logged")

    unload = re.search(r"QEMU-TEST rmmod status=(\d+)", guest)
    check(unload is not None and unload.group(1) == "0", "the module unloads at the end",
          f"rmmod status {unload.group(1)}" if unload else "not tried")

    failed = results.count(False)
    if failed:
        print(f"qemu-gpio-test: {failed} of {len(results)} checks FAILED")
        return 1
    print(f"qemu-gpio-test: all {len(results)} checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
