"""The words of scripts/timing-diagram: the picture's titles and labels and
the summary it prints, from what the trace holds (timing_contents.Contents).
Python 3 standard library only.
"""


def hex2(v):
    return f"0x{v:02X}"


def plural(n, word):
    return f"{n} {word}" if n == 1 else f"{n} {word}s"


def numbers(indices):
    """'exchange 4', 'exchanges 4 and 5', 'exchanges 4 to 7'."""
    indices = list(indices)
    if len(indices) == 1:
        return f"exchange {indices[0]}"
    joint = " and " if len(indices) == 2 else " to "
    return f"exchanges {indices[0]}{joint}{indices[-1]}"


def is_simulated(port):
    """Whether the trace's port ("port ..." in its header) is the simulated device."""
    return port is None or port == "sim" or port.startswith("sim:")


def main_title(port):
    if is_simulated(port):
        return "lptsend and the simulated device: the link as traced (LPTSEND_TRACE)"
    return f"lptsend on {port}: the link as traced (LPTSEND_TRACE)"


def bring_up_title(contents):
    if contents.attempts == 1:
        return "Bring-up: one handshake attempt"
    return f"Bring-up: {contents.attempts} handshake attempts, the last (answered) one drawn"


def file_words(contents):
    """'a one-byte file', 'a file of 600 bytes', 'an empty file'."""
    n = contents.file_bytes
    return "an empty file" if n == 0 else "a one-byte file" if n == 1 else f"a file of {n} bytes"


def exchange_count(contents):
    """'1 exchange', '601 exchanges (0 to 600)'."""
    n = contents.exchanges
    return plural(n, "exchange") + (f" (0 to {n - 1})" if n > 1 else "")


def drawn_numbers(contents):
    return list(range(contents.first, contents.first + len(contents.window)))


def transfer_title(contents):
    drawn = drawn_numbers(contents)
    if contents.ending:
        return f"Transfer of {exchange_count(contents)}, {contents.ending}: {numbers(drawn)}"
    if contents.file_bytes == 1 and drawn == [0, 1]:
        return "Transfer of a one-byte file: the file's byte, then the closing 0x00"
    title = f"Transfer of {file_words(contents)} in {exchange_count(contents)}: {numbers(drawn)}"
    if contents.is_closing(drawn[-1]):
        title += ", the closing 0x00 last" if len(drawn) > 1 else ", the closing 0x00"
    return title


def exchange_texts(contents, ex):
    """The two lines under a transfer exchange: what it is, what went each way."""
    index = contents.first + contents.window.index(ex)
    if contents.is_closing(index):
        what = f"exchange {index}: the closing exchange"
    elif contents.file_bytes == 1 and not contents.ending:
        what = f"exchange {index}: the file's byte"
    else:
        what = f"exchange {index}: the byte at offset {index}"
    shown = f" '{chr(ex.sent)}'" if 32 < ex.sent < 127 else ""
    return what, f"PC sends {hex2(ex.sent)}{shown}, device answers {hex2(ex.received)}"


def pause_texts(contents, before, unit):
    """The break's label after the drawn exchange `before`; `unit` in ns."""
    index = contents.first + contents.window.index(before)
    following = contents.window[contents.window.index(before) + 1]
    pause = following.start - before.end
    lines = ["then a pause:"] if index % 256 != 255 else ["progress line", "and pause:"]
    return lines + [f"{pause / 1e6:.2f} ms", f"({pause / unit:.0f} units)"]


def summary(contents):
    """What the trace holds and what is drawn, in a line."""
    attempts = plural(contents.attempts, "handshake attempt")
    if contents.ending:
        held = f"{plural(contents.exchanges, 'whole transfer exchange')}, {contents.ending}"
    else:
        held = f"{plural(contents.exchanges, 'transfer exchange')} " \
               f"({file_words(contents)} and the closing exchange)"
    return f"the trace holds {attempts} and {held}; drawn: the last attempt, " \
           f"{numbers(drawn_numbers(contents))}"
