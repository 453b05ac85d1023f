#!/usr/bin/env python3
"""Judges a scripts/qemu-ftdi-test boot from the guest's serial output.

Usage: qemu-ftdi-check.py GUEST_LOG ROOTFS
ROOTFS is the initramfs directory, with the files the guest uploaded
(upload.bin, upload-big.bin, small.bin). Prints one verdict line per check
and INFO lines with the measurements; exit status 0 only when every check
holds.

Each case of the guest is a fake started with its options and programs run
against it; CASES (the fixture's probe client) and LPTSEND_CASES (lptsend
and lptsend-probe themselves) say what each run must show, so a new case is
one more row there and one more block in scripts/qemu-ftdi-guest-init.
"""
import os
import re
import statistics
import sys

from qemu_checks import Checks
from lptsend_vcd import Read, Trace, TraceError, Write

ATTEMPTS = 8

# (case, what it shows, exit status, lines its output must contain, least
# values of the fake's counters)
CASES = [
    ("upload", "the upload through libftdi: linked at attempt 1, every reply right", 0,
     ["probe: linked at attempt 1", "every reply right"], {}),
    ("ticks", "24 ticks per delay unit (648-byte exchanges, two packets each way): every reply right", 0,
     ["probe: linked at attempt 1", "every reply right"], {"device_exchanges": 301}),
    ("stall", "a write longer than the FIFOs hold unread stalls: ftdi_write_data times out, the FIFO full", 1,
     ["ftdi_write_data: usb bulk write failed"], {"fifo_full_waits": 1}),
    ("dead", f"a dead IN line: no handshake answered in {ATTEMPTS} attempts, each reply 0x00", 2,
     [f"probe: no handshake answered in {ATTEMPTS} attempts"] +
     [f"probe: attempt {n}: " for n in range(1, ATTEMPTS + 1)], {}),
    ("badreply", "a wrong reply at the device's exchange 5 is caught there (0xFA for 0x05)", 3,
     ["probe: exchange 5: reply 0xFA, expected 0x05"], {}),
]

# lptsend and lptsend-probe through libftdi (LPTSEND_PORT=ftdi...), in the
# same form. BAD_REPLY_AT is the fake's --bad-reply-at in that case.
BAD_REPLY_AT = 100
LPTSEND_CASES = [
    ("lptsend", "lptsend uploads a few KiB over the fake FT232H: linked, every reply right", 0,
     ["Uplink established.", "100% completed!"], {"device_linked": 1}),
    ("sim", "the same file on the simulated device (the pin-by-pin path)", 0, ["100% completed!"], {}),
    ("trace", "a traced upload over FTDI completes", 0, ["100% completed!"], {}),
    ("simtrace", "the same traced upload on the simulated device completes", 0, ["100% completed!"], {}),
    ("serial", "ftdi:type=232H,serial=LPT0042 picks the chip by its serial number", 0, ["100% completed!"], {}),
    ("noserial", "ftdi:serial=LPT0001 is refused, naming the chips present with their serials (status 5)", 5,
     ["no FTDI chip 0403:6014 or 0403:6010 or 0403:6011 or 0403:6001 with serial number LPT0001 is connected",
      "FTDI devices present: 0403:6014 serial LPT0042 (FT232H fake)"], {}),
    ("lptsend-dead", f"a dead IN line: the bring-up fails after exactly {ATTEMPTS} attempts", 2,
     ["Failed to initialise link"], {}),
    ("lptsend-badreply", f"a wrong reply at the device's exchange {BAD_REPLY_AT} ends the run at that byte", 1,
     ["An error in the communication channel was detected",
      f"lptsend: communication error at exchange {BAD_REPLY_AT + 1} of 4097 (byte offset {BAD_REPLY_AT} "
      "in the file)"], {}),
    ("lptsend-badreply-window", f"with window=64 the wrong reply at exchange {BAD_REPLY_AT} still ends the run "
     "there", 1, ["An error in the communication channel was detected",
                  f"lptsend: communication error at exchange {BAD_REPLY_AT + 1} of 4097"], {}),
    ("probe", "lptsend-probe over FTDI prints its reading; the loopback finds IN not wired", 0,
     ["lptsend-probe 1.0.0: cable check on ftdi", "Input, status register 0x00:", "bit 2 (ADBUS2/RTS#)  data in",
      "IN stayed low: OUT is not wired to IN"], {}),
    ("loopback", "lptsend-probe with OUT wired to IN (--loopback): the samples line up as the adapter expects", 0,
     ["Loopback (OUT wired to IN): sent 10011101, IN read 10011101",
      "lined up: each sample holds the step the adapter takes it for"], {}),
    ("ft232r", "an FT232R (full speed, its tick timed at open) carries a short upload", 0,
     ["100% completed!"], {}),
    ("slowwindow", "a window=256 upload at a 50 us unit completes", 0, ["100% completed!"], {}),
]

# Control requests libftdi sends for the probe client's session, as the fake
# logged them: (what, bRequest, wValue, wIndex).
LIBFTDI_REQUESTS = [
    ("reset on open", 0x00, 0x0000, 0x0001),
    ("9600 baud on open (12 MHz / 1250)", 0x03, 0x04E2, 0x0201),
    ("latency timer 1 ms", 0x09, 0x0001, 0x0001),
    ("synchronous bit-bang, OUT and CLOCK outputs", 0x0B, 0x0403, 0x0001),
    ("400000 baud: 4 x 100000 (12 MHz / 30)", 0x03, 0x001E, 0x0201),
    ("purge host-to-chip", 0x00, 0x0001, 0x0001),
    ("purge chip-to-host", 0x00, 0x0002, 0x0001),
    ("bit mode reset on close", 0x0B, 0x0000, 0x0001),
]
# ftdi_sio's probe of an FT232H before libftdi detaches it.
FTDI_SIO_REQUESTS = [
    ("read the latency timer", 0x0A, 0x0000, 0x0001),
    ("set the latency timer to 16 ms", 0x09, 0x0010, 0x0001),
    ("read EEPROM word 0x0D (CBUS setup)", 0x90, 0x0000, 0x000D),
]

CHECKS = Checks("qemu-ftdi-test")
check = CHECKS.check


def info(text):
    print("INFO " + text)


def parse(text):
    """Runs {name: (status, lines)}, per-fake dicts and the marker lines."""
    runs, current, lines = {}, None, []
    fakes, times, traces = {}, {}, {}
    for raw in text.splitlines():
        line = raw.rstrip("\r")
        m = re.search(r"QEMU-TEST (\S+) (.*)$", line)
        if not m:
            continue
        kind, rest = m.groups()
        if kind == "begin":
            current, lines = rest, []
        elif kind == "end":
            name, status = re.match(r"(\S+) status=(\d+)", rest).groups()
            if name == current:
                runs[name] = (int(status), lines)
                current = None
        elif kind == "out" and current:
            lines.append(rest)
        elif kind == "time":
            name, seconds = rest.split()
            times[name] = float(seconds)
        elif kind == "unit":
            name, _, value = rest.partition(" ")
            m = re.search(r"delay unit ([0-9.]+) us", value)
            times["unit " + name] = float(m.group(1)) if m else None
        elif kind == "vcd":
            name, _, value = rest.partition(" ")
            traces.setdefault(name, []).append(value)
        elif kind in ("fake", "stats", "usb", "driver", "tty", "fakelog", "cmp"):
            name, _, value = rest.partition(" ")
            fake = fakes.setdefault(name, {"stats": {}, "usb": {}, "driver": {}, "tty": set(), "log": [],
                                           "events": []})
            if kind == "fake":
                fake["events"].append(value)
            elif kind in ("stats", "usb"):
                key, _, v = value.partition(" ")
                if kind == "stats" and key == "device_breach":
                    fake["stats"].setdefault("breach_texts", []).append(v)
                else:
                    fake[kind][key] = v
            elif kind == "driver":
                when, _, driver = value.partition(" ")
                fake["driver"][when] = driver
            elif kind == "tty":
                fake["tty"].add(value.split()[0])
            elif kind == "fakelog":
                fake["log"].append(value)
            elif kind == "cmp":
                fake["cmp"] = value
    return runs, fakes, times, traces


def requests_logged(log):
    """[(bRequest, wValue, wIndex, answer)] from the fake's --log-requests lines."""
    pattern = re.compile(r"bRequest 0x([0-9A-F]{2}) wValue 0x([0-9A-F]{4}) wIndex 0x([0-9A-F]{4}) "
                         r"wLength \d+: (\w+)")
    found = []
    for line in log:
        m = pattern.search(line)
        if m:
            found.append((int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16), m.group(4)))
    return found


def missing(expected, logged):
    """The expected requests not logged, in order of the list."""
    seen = {(r, v, i) for r, v, i, _ in logged}
    return [what for what, r, v, i in expected if (r, v, i) not in seen]


def stat(fake, key):
    return int(fake["stats"].get(key, "-1"))


def main():
    guest = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    rootfs = sys.argv[2]
    upload_size = len(open(os.path.join(rootfs, "upload.bin"), "rb").read())
    runs, fakes, times, traces = parse(guest)

    check("QEMU-TEST done" in guest, "the guest booted, ran every case and finished")
    check("QEMU-TEST udc dummy_udc.0" in guest and not re.search(r"QEMU-TEST (insmod|mount) .*failed", guest),
          "usbcore, dummy_hcd, libcomposite, usb_f_fs and ftdi_sio loaded; configfs mounted; UDC dummy_udc.0")
    with_fakes = [n for n, *_ in CASES] + [n for n in fakes if n not in [c[0] for c in CASES]]
    bad = [n for n in with_fakes if fakes.get(n, {}).get("events", [])[:1] != ["started"]
           or "exit=0" not in fakes.get(n, {}).get("events", [])]
    check(not bad, "every case's fake came up, was enumerated and ended cleanly on SIGTERM",
          "failed: " + ", ".join(bad) if bad else ", ".join(with_fakes))

    up = fakes.get("upload", {"usb": {}, "driver": {}, "tty": set(), "log": [], "stats": {}})
    usb = up["usb"]
    want = {"idVendor": "0403", "idProduct": "6014", "bcdDevice": "0900", "manufacturer": "FTDI",
            "product": "FT232H fake", "serial": "LPT0001", "speed": "480"}
    wrong = {k: usb.get(k) for k, v in want.items() if usb.get(k) != v}
    check(not wrong, "the kernel enumerated it as an FT232H: 0403:6014, bcdDevice 0900, FTDI / FT232H fake / "
          "LPT0001, high speed", f"differs: {wrong}" if wrong else "")
    check(up["driver"].get("before") == "ftdi_sio" and "before" in up["tty"],
          "the kernel's ftdi_sio held interface 0 (/dev/ttyUSB0) before libftdi opened the device",
          f"driver {up['driver'].get('before')}")
    check(up["driver"].get("after") == "none" and "after" not in up["tty"],
          "libftdi detached ftdi_sio: after the run no driver holds the interface",
          f"driver {up['driver'].get('after')}")

    logged = requests_logged(up["log"])
    gone = missing(FTDI_SIO_REQUESTS, logged)
    stalled = [f"0x{r:02X}" for r, _, _, a in logged if a != "answered"]
    check(not gone and not stalled, "ftdi_sio's probe (latency timer read and set, EEPROM read) was answered, "
          "no request stalled", f"missing {gone}, stalled {stalled}" if gone or stalled else "")
    gone = missing(LIBFTDI_REQUESTS, logged)
    check(not gone, "libftdi's control requests reached the fake: " + "; ".join(w for w, _, _, _ in LIBFTDI_REQUESTS),
          f"missing {gone}" if gone else "")

    status, lines = runs.get("upload", (None, []))
    opened = next((l for l in lines if l.startswith("probe: opened")), "")
    check("opened 232H, max packet 512" in opened, "libftdi took it for an FT232H with 512-byte packets",
          opened or f"status {status}")

    for name, what, want_status, want_lines, least in CASES:
        status, lines = runs.get(name, (None, []))
        absent = [w for w in want_lines if not any(w in l for l in lines)]
        if name == "dead":
            absent += [l for l in lines if l.startswith("probe: attempt") and "reply 0x00" not in l]
        fake = fakes.get(name, {"stats": {}})
        short = {k: stat(fake, k) for k, v in least.items() if stat(fake, k) < v}
        check(status == want_status and not absent and not short, what + f" (status {want_status})",
              f"status {status}" + (f", not seen: {absent}" if absent else "") + (f", counters {short}" if short else ""))

    exchanges = upload_size + 1
    device_ok = (up.get("cmp") == "same" and stat(up, "device_exchanges") == exchanges
                 and stat(up, "device_breaches") == 0)
    check(device_ok, f"the device received exactly the {upload_size} bytes and the closing 0x00, "
          "with no wire-rule breach",
          f"cmp {up.get('cmp')}, {stat(up, 'device_exchanges')} exchanges, {stat(up, 'device_breaches')} breaches "
          + "; ".join(up["stats"].get("breach_texts", [])[:2]))

    attempts = sum(1 for l in lines_of(runs, "upload") if l.startswith("probe: attempt"))
    writes = attempts + exchanges
    out_packets, out_short = stat(up, "out_packets"), stat(up, "out_short_packets")
    data_in = stat(up, "in_packets") - stat(up, "in_status_only_packets")
    check(out_packets == writes and out_short == writes and data_in == writes,
          "one OUT and one IN data transfer per write (handshake attempt or exchange)",
          f"{writes} writes: {out_packets} OUT packets ({out_short} short), {data_in} IN data packets")
    check(stat(up, "in_samples") == stat(up, "out_bytes") == stat(up, "ticks") > 0,
          "one sample came back per byte written",
          f"{stat(up, 'out_bytes')} bytes out, {stat(up, 'in_samples')} samples in")

    for case in ("upload", "ticks"):
        for line in lines_of(runs, case):
            if line.startswith(("probe: exchanges", "probe: reads_per", "probe: upload_bytes", "probe: attempt")):
                info(f"{case}: " + line[len("probe: "):])
    info(f"fake (upload case): {out_packets} OUT packets, {stat(up, 'in_packets')} IN packets of which "
         f"{stat(up, 'in_status_only_packets')} status-only, {stat(up, 'in_withdrawn')} withdrawn; "
         f"{stat(up, 'out_bytes')} bytes out, {stat(up, 'in_bytes')} bytes in (status bytes included); "
         f"model tick rate {up['stats'].get('ticks_per_second')} /s at {up['stats'].get('baud')} baud")

    check_lptsend(runs, fakes, times, traces, rootfs)

    return CHECKS.verdict()


def lines_of(runs, name):
    return runs.get(name, (None, []))[1]


def trace_accesses(lines, name):
    """The accesses of a trace printed by the guest, or None (with a FAIL)."""
    try:
        trace = Trace((line + "\n" for line in lines), f"the {name} trace")
        accesses = list(trace.accesses())
        if trace.cut_off:
            raise TraceError(f"the {name} trace is cut off")
        return accesses
    except TraceError as error:
        check(False, f"the {name} trace reads as an lptsend trace", str(error))
        return None


def unit_us(accesses):
    """The delay unit a trace shows: the median time between two writes."""
    writes = [a.t for a in accesses if isinstance(a, Write)]
    gaps = [b - a for a, b in zip(writes, writes[1:])]
    return statistics.median(gaps) / 1000 if gaps else 0.0


def check_lptsend(runs, fakes, times, traces, rootfs):
    big = open(os.path.join(rootfs, "upload-big.bin"), "rb").read()
    small = open(os.path.join(rootfs, "small.bin"), "rb").read()
    empty = {"stats": {}, "driver": {}, "tty": set()}

    for name, what, want_status, want_lines, least in LPTSEND_CASES:
        status, lines = runs.get(name, (None, []))
        # Reports are broken at blanks to fit the screen: a text is looked
        # for in the lines joined again.
        whole = " ".join(line.strip() for line in lines)
        absent = [w for w in want_lines if w not in whole]
        fake = fakes.get(name, empty)
        short = {k: stat(fake, k) for k, v in least.items() if stat(fake, k) < v}
        check(status == want_status and not absent and not short, what + f" (status {want_status})",
              f"status {status}" + (f", not seen: {absent}" if absent else "")
              + (f", counters {short}" if short else "") + ("; output: " + " | ".join(lines[-3:])
                                                            if absent or status != want_status else ""))

    up = fakes.get("lptsend", empty)
    exchanges = len(big) + 1
    check(up.get("cmp") == "same" and stat(up, "device_exchanges") == exchanges and stat(up, "device_breaches") == 0,
          f"the device received exactly the {len(big)} bytes of lptsend's upload and the closing 0x00, "
          "with no wire-rule breach",
          f"cmp {up.get('cmp')}, {stat(up, 'device_exchanges')} exchanges, {stat(up, 'device_breaches')} breaches")
    check(up["driver"].get("before") == "ftdi_sio" and up["driver"].get("after") == "none",
          "lptsend's libftdi detached ftdi_sio from the interface",
          f"before {up['driver'].get('before')}, after {up['driver'].get('after')}")

    # Every play and single write of lptsend is one OUT transfer (ending in a
    # short packet) whose samples come back in one IN packet: the write of
    # 8, a lone pulse and an exchange per attempt, then one per exchange.
    attempts = stat(up, "device_linked_at_pulse") // 9
    writes = 1 + 2 * attempts + exchanges
    out_transfers, out_packets = stat(up, "out_short_packets"), stat(up, "out_packets")
    data_in = stat(up, "in_packets") - stat(up, "in_status_only_packets")
    check(attempts >= 1 and out_transfers == writes and out_packets == writes and data_in == writes,
          "one USB write and one read per exchange: each play is one OUT transfer, its samples one IN packet",
          f"linked at attempt {attempts}: {writes} writes expected; {out_transfers} OUT transfers in "
          f"{out_packets} packets, {data_in} IN data packets")
    check(stat(up, "in_samples") == stat(up, "out_bytes") > 0, "every byte lptsend wrote came back as a sample",
          f"{stat(up, 'out_bytes')} bytes out, {stat(up, 'in_samples')} samples in")
    check(up["stats"].get("latency_ms") == "1" and up["stats"].get("bitmode") == "0x04"
          and up["stats"].get("outputs") == "0x03",
          "lptsend left the chip in synchronous bit-bang mode, OUT and CLOCK outputs, latency timer 1 ms",
          f"bitmode {up['stats'].get('bitmode')}, outputs {up['stats'].get('outputs')}, "
          f"latency {up['stats'].get('latency_ms')} ms")

    stopped_lines = lines_of(runs, "stopped")
    status = runs.get("stopped", (None, []))[0]
    whole = "\n".join(stopped_lines)
    taken = re.search(r"stop-and-go: (\d+) stops taken", whole)
    stops = int(taken.group(1)) if taken else 0
    while_stopped = re.findall(r"while stopped: pins (0x[0-9a-f]{2})", whole)
    high = [p for p in while_stopped if int(p, 16) & 0x03]
    fake = fakes.get("stopped", empty)
    check(status == 0 and "100% completed!" in whole and stops >= 1 and len(while_stopped) == stops
          and not high and fake.get("cmp") == "same" and stat(fake, "device_breaches") == 0,
          "Ctrl+Z during an FTDI upload: OUT and CLOCK low at the fake until fg, then the upload "
          "completes with every byte",
          f"status {status}, {stops} stops, pins while stopped {while_stopped}, cmp {fake.get('cmp')}, "
          f"{stat(fake, 'device_breaches')} breaches")
    check_windowed_stops(runs, fakes, rootfs)
    last = fakes.get("lastresort", empty)
    status, lines = runs.get("lastresort", (None, []))
    before = re.findall(r"before: pins (0x[0-9a-f]{2})", "\n".join(lines))
    pins = last["stats"].get("pins")
    check(status in (128 + 2, 128 + 15) and pins == "0x00" and before and before[0] != "0x00",
          "a second signal during an FTDI upload: the last resort lowers OUT and CLOCK at the fake, "
          "a line high before (status 128 + the first signal delivered)",
          f"status {status}, pins {before[0] if before else '?'} at the signals, {pins} after")

    dead = fakes.get("lptsend-dead", empty)
    # The device hears the PC (only IN is dead), so it links; the PC never hears it.
    check(stat(dead, "device_pulses") == 9 * ATTEMPTS,
          f"the dead input's run made exactly {ATTEMPTS} attempts of 9 clock pulses",
          f"{stat(dead, 'device_pulses')} pulses")
    bad = fakes.get("lptsend-badreply", empty)
    received = stat(bad, "received_bytes")
    check(received == BAD_REPLY_AT + 1 and stat(bad, "device_exchanges") == BAD_REPLY_AT + 1,
          f"the wrong reply ended the run at byte {BAD_REPLY_AT}: the device took bytes 0 to {BAD_REPLY_AT} and no more",
          f"the device received {received} bytes")
    windowed = fakes.get("lptsend-badreply-window", empty)
    past = stat(windowed, "received_bytes") - (BAD_REPLY_AT + 1)
    check(0 <= past <= 64 - 1, f"with window=64 the device took at most 63 bytes past byte {BAD_REPLY_AT}",
          f"it took {past} past it")
    check_pace(runs, fakes, times, len(small), len(big))
    serial = fakes.get("serial", empty)
    check(serial["usb"].get("serial") == "LPT0042" and stat(serial, "received_bytes") == len(small) + 1,
          "the chip picked by serial=LPT0042 received the short upload",
          f"serial {serial['usb'].get('serial')}, {stat(serial, 'received_bytes')} bytes")
    slow = fakes.get("slowwindow", empty)
    check(slow.get("cmp") == "same" and stat(slow, "out_bytes") % 510 != 0,
          "at a 50 us unit the window's last part packet went unpadded (fewer bytes than whole "
          "packets) and every byte arrived",
          f"cmp {slow.get('cmp')}, {stat(slow, 'out_bytes')} bytes out")
    r232 = fakes.get("ft232r", empty)
    check(r232.get("cmp") == "same" and r232["stats"].get("chip") == "ft232r",
          "the FT232R received the short upload and its closing 0x00", f"cmp {r232.get('cmp')}")
    info(f"ft232r: after timing the chip lptsend programmed {r232['stats'].get('baud')} baud, at which the fake "
         f"ticks {r232['stats'].get('ticks_per_second')} times a second; {stat(r232, 'out_short_packets')} OUT "
         f"transfers for {len(small) + 1} exchanges and the bring-up")

    ftdi_trace = trace_accesses(traces.get("trace", []), "FTDI")
    sim_trace = trace_accesses(traces.get("simtrace", []), "simulated device's")
    if ftdi_trace is not None and sim_trace is not None:
        def shape(accesses):
            return [("w", a.data) if isinstance(a, Write) else ("r", a.status & 0x20) for a in accesses]
        ftdi_shape, sim_shape = shape(ftdi_trace), shape(sim_trace)
        check(ftdi_shape == sim_shape and len(ftdi_shape) > 0,
              "the FTDI run's signal trace holds the same writes and samples as the pin-by-pin run's",
              f"{sum(1 for k, _ in ftdi_shape if k == 'w')} writes and {sum(1 for k, _ in ftdi_shape if k == 'r')} "
              f"samples over FTDI, {sum(1 for k, _ in sim_shape if k == 'w')} and "
              f"{sum(1 for k, _ in sim_shape if k == 'r')} on the simulated device")
        ftdi_unit, sim_unit = unit_us(ftdi_trace), unit_us(sim_trace)
        ftdi_s, sim_s = times.get("lptsend"), times.get("sim")
        if ftdi_s and sim_s:
            per_byte_ftdi = ftdi_s / exchanges * 1e6
            per_byte_sim = sim_s / exchanges * 1e6
            info(f"delay unit in the guest: {ftdi_unit:.2f} us (the link's measurement, as the FTDI trace "
                 f"records it); {sim_unit:.2f} us between writes on the simulated device (a unit, an access "
                 f"and its trace record, under TCG)")
            info(f"lptsend over FTDI: {len(big)} bytes in {ftdi_s:.2f} s (bring-up and 60001-unit wait "
                 f"included) = {len(big) / ftdi_s:.0f} bytes/s, {per_byte_ftdi:.0f} us an exchange "
                 f"({27 * ftdi_unit:.0f} us of it the 27 units)")
            info(f"the pin-by-pin path (simulated device): {len(big)} bytes in {sim_s:.2f} s = "
                 f"{len(big) / sim_s:.0f} bytes/s, {per_byte_sim:.0f} us an exchange; FTDI is "
                 f"{ftdi_s / sim_s:.1f} x slower under QEMU's emulated USB")
    if writes > 0:
        info(f"USB transfers per exchange: {out_transfers / writes:.3f} OUT, {data_in / writes:.3f} IN data "
             f"packets, {stat(up, 'in_status_only_packets') / writes:.3f} status-only IN packets; "
             f"{stat(up, 'out_bytes') / writes:.1f} bytes a play, model tick rate "
             f"{up['stats'].get('ticks_per_second')} /s")


STOP_WINDOW = 64


def check_windowed_stops(runs, fakes, rootfs):
    """Ctrl+Z during an upload with a window: at each stop OUT and CLOCK are
    low and the device holds whole windows (a stop is taken between them),
    and the upload then completes with every byte."""
    size = len(open(os.path.join(rootfs, "long.bin"), "rb").read())
    status, lines = runs.get("stopped-window", (None, []))
    whole = "\n".join(lines)
    taken = re.search(r"stop-and-go: (\d+) stops taken", whole)
    stops = int(taken.group(1)) if taken else 0
    pins = re.findall(r"while stopped: pins (0x[0-9a-f]{2})", whole)
    received = [int(n) for n in re.findall(r"while stopped: received (\d+)", whole)]
    high = [p for p in pins if int(p, 16) & 0x03]
    split = [n for n in received if n % STOP_WINDOW != 0]
    inside = [n for n in received if 0 < n < size]
    fake = fakes.get("stopped-window", {"stats": {}})
    check(status == 0 and "100% completed!" in whole and stops >= 2 and len(pins) == stops
          and len(received) == stops and not high and fake.get("cmp") == "same"
          and stat(fake, "device_breaches") == 0,
          f"Ctrl+Z during a window={STOP_WINDOW} FTDI upload: OUT and CLOCK low at the fake until fg, then "
          "the upload completes with every byte",
          f"status {status}, {stops} stops, pins while stopped {pins}, cmp {fake.get('cmp')}, "
          f"{stat(fake, 'device_breaches')} breaches")
    check(len(received) == stops and not split and len(inside) >= 2,
          f"no stop split a window: at each stop the device had received a multiple of {STOP_WINDOW} bytes "
          "(two stops or more inside the transfer)",
          f"bytes received at the stops {received}" + (f", not whole windows: {split}" if split else ""))


PACE_WINDOWS = (1, 16, 64, 256)


def check_pace(runs, fakes, times, small, big):
    """Each window's uploads arrived whole, and its pace. The pin-by-pin
    path's pace is the long upload's time less the short one's (the
    bring-up, the waits and the program's start cancel out), against the
    unit a traced run measured. Over FTDI the fake times the transfer in the
    chip's own clock, from the device's first byte to its last, and the wire
    is 27 units as the chip played them (its shortest clock-high run): each
    run calibrates its own unit, so one traced run's unit would not be
    theirs."""
    empty = {"stats": {}}
    for unit in ("calibrated", "1us"):
        unit_us = times.get("unit " + unit)
        if not unit_us:
            check(False, f"the delay unit at the {unit} unit was read from a trace", "no unit line")
            continue
        rows = [f"at the {unit} unit (the link's: {unit_us:.3f} us in a traced run, "
                f"the wire {27 * unit_us:.1f} us a byte):"]
        whole = []
        t_big, t_small = times.get("pace-sim-big-" + unit), times.get("pace-sim-small-" + unit)
        if t_big and t_small and t_big > t_small:
            per_byte = (t_big - t_small) / (big - small) * 1e6
            rows.append(f"  {'pin by pin (simulated device)':31} {1e6 / per_byte:7.0f} bytes/s, "
                        f"{per_byte:6.1f} us a byte, {27 * unit_us / per_byte:.2f} of the wire")
        else:
            rows.append("  pin by pin (simulated device): not timed")
        for window in PACE_WINDOWS:
            label = f"FTDI window={window}"
            big_run = f"pace-{window}-big-{unit}"
            for name in (big_run, f"pace-{window}-small-{unit}"):
                status, cmp = runs.get(name, (None,))[0], fakes.get(name, empty).get("cmp")
                if status != 0 or cmp != "same":
                    whole.append(f"{name}: status {status}, cmp {cmp}")
            fake = fakes.get(big_run, empty)
            span_us, count = stat(fake, "transfer_us"), stat(fake, "transfer_bytes")
            unit_ticks, tick_rate = stat(fake, "unit_ticks"), stat(fake, "ticks_per_second")
            if span_us <= 0 or count < 2 or unit_ticks <= 0 or tick_rate <= 0:
                rows.append(f"  {label}: not timed")
                continue
            per_byte = span_us / (count - 1)
            played_us = unit_ticks * 1e6 / tick_rate
            out = stat(fake, "out_short_packets")
            data_in = stat(fake, "in_packets") - stat(fake, "in_status_only_packets")
            # Windows never span a progress point (every 256th exchange).
            windows = sum(-(-min(256, count - start) // window) for start in range(0, count, 256))
            idle_ms, stalled_ms = stat(fake, "pins_idle_us") / 1e3, stat(fake, "pins_stalled_us") / 1e3
            rows.append(f"  {label:31} {1e6 / per_byte:7.0f} bytes/s, {per_byte:6.1f} us a byte, "
                        f"{27 * played_us / per_byte:.2f} of the wire (unit {played_us:.3f} us as "
                        f"played); per 1000 bytes {out * 1000 / (big + 1):.0f} OUT transfers, "
                        f"{data_in * 1000 / (big + 1):.0f} IN; the chip's pins idle {idle_ms:.1f} ms "
                        f"({idle_ms / windows:.2f} ms a window of {windows}), stalled on a full FIFO "
                        f"{stalled_ms:.1f} ms, of {span_us / 1e3:.1f} ms")
        check(not whole, f"at the {unit} unit every window's two uploads arrived whole, status 0",
              "; ".join(whole))
        for row in rows:
            info(row)


if __name__ == "__main__":
    sys.exit(main())
