#!/usr/bin/env python3
"""Judges a scripts/qemu-ftdi-test boot from the guest's serial output.

Usage: qemu-ftdi-check.py GUEST_LOG UPLOAD_FILE
Prints one verdict line per check and INFO lines with the measurements;
exit status 0 only when every check holds.

Each case of the guest is a fake started with its options and programs run
against it; CASES below says what each run must show, so a new case (an
`LPTSEND_PORT=ftdi lptsend FILE` run, say) is one more row there and one
more block in scripts/qemu-ftdi-guest-init.
"""
import re
import sys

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

results = []


def check(ok, what, detail=""):
    results.append(ok)
    print(("PASS " if ok else "FAIL ") + what + (": " + detail if detail else ""))


def info(text):
    print("INFO " + text)


def parse(text):
    """Runs {name: (status, lines)}, per-fake dicts and the marker lines."""
    runs, current, lines = {}, None, []
    fakes = {}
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
    return runs, fakes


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
    upload_size = len(open(sys.argv[2], "rb").read())
    runs, fakes = parse(guest)

    check("QEMU-TEST done" in guest, "the guest booted, ran every case and finished")
    check("QEMU-TEST udc dummy_udc.0" in guest and not re.search(r"QEMU-TEST (insmod|mount) .*failed", guest),
          "usbcore, dummy_hcd, libcomposite, usb_f_fs and ftdi_sio loaded; configfs mounted; UDC dummy_udc.0")
    bad = [n for n, *_ in CASES if fakes.get(n, {}).get("events", [])[:1] != ["started"]
           or "exit=0" not in fakes.get(n, {}).get("events", [])]
    check(not bad, "every case's fake came up, was enumerated and ended cleanly on SIGTERM",
          "failed: " + ", ".join(bad) if bad else ", ".join(n for n, *_ in CASES))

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

    failed = results.count(False)
    if failed:
        print(f"qemu-ftdi-test: {failed} of {len(results)} checks FAILED")
        return 1
    print(f"qemu-ftdi-test: all {len(results)} checks hold")
    return 0


def lines_of(runs, name):
    return runs.get(name, (None, []))[1]


if __name__ == "__main__":
    sys.exit(main())
