"""The timing diagram's layout, for scripts/timing-diagram: a strip of the
answered handshake attempt (lone pulse, pause, handshake exchange) and a
strip of the transfer exchanges drawn, with the titles and the key. Time
is drawn in delay units measured in the trace. Python 3 standard library
only.
"""

import statistics

from lptsend_exchanges import gaps
from timing_svg import (GREY, LABEL_W, RED, ROW_H, STRIP_H, Panel, Strip, Svg,
                        data_in_segments, draw_break)
from timing_words import (bring_up_title, exchange_texts, hex2, is_simulated, main_title,
                          pause_texts, transfer_title)


def picture(contents, ips_count, port):
    """The SVG text of the picture of `contents` (timing_contents.Contents,
    with a handshake and at least one exchange drawn). `ips_count` (or None)
    and `port` (the trace's, or None) are named in the titles. Each strip is
    drawn in delay units measured on its own exchanges: the unit's length
    drifts a little within a run."""
    unit = contents.handshake.unit()
    transfer_unit = statistics.median(g for ex in contents.window for g in gaps(ex.writes))
    svg = Svg()
    top1 = 76
    x_wait = bring_up_strip(Strip(svg, top1), contents, unit)
    top2 = top1 + STRIP_H + 20
    p_tr = transfer_strip(Strip(svg, top2), contents, transfer_unit)

    width = max(x_wait + 70, p_tr.x1 + 30)
    height = top2 + STRIP_H + 40
    count = f"ips_count {ips_count}, " if ips_count else ""
    svg.text(14, 26, main_title(port), 16, weight="bold")
    svg.text(14, 44, f"Time in delay units from the start of each stretch; 1 delay unit = "
             f"{unit / 1000:.2f} µs in the handshake, {transfer_unit / 1000:.2f} µs in the transfer "
             f"({count}measured in the trace).", 11, color=GREY)
    svg.text(14, 59, "Bit numbers above the clock; in the data rows, the bit the PC sent and "
             "the bit it read.", 11, color=GREY)
    foot = height - 22
    svg.add(f'<path d="M16,{foot - 4:.1f} l-4,7 h8 z" fill="{RED}"/>')
    svg.text(26, foot + 3, "where the PC reads pin 12 (the value read beside it). The trace records "
             "pin 12 only at these reads: each level is drawn from the falling edge", 10.5, color=GREY)
    device = "the simulated device" if is_simulated(port) else "a device like the simulated one"
    svg.text(26, foot + 17, f"before it, where {device} presents its next bit. "
             "Made by scripts/timing-diagram from a real trace.", 10.5, color=GREY)
    return svg.document(width, height)


def bring_up_strip(strip, contents, unit):
    """The lone pulse, the attempt pause and the handshake exchange, with the
    phases of one bit over its bit 7; `unit` in ns. Returns the x of the
    break after it (the wait before the file)."""
    svg, lone, handshake = strip.svg, contents.lone, contents.handshake
    strip.labels()
    svg.text(14, strip.top + 8, bring_up_title(contents), 14, weight="bold")
    p_lone = Panel(lone.start, lone.falls[-1] + unit, LABEL_W, unit)
    gap_x = p_lone.x1 + 70
    p_hs = Panel(handshake.start, handshake.end, gap_x + 70, unit)
    strip.draw_panel(p_lone, [lone], data_in_segments([handshake], [lone]))
    strip.draw_panel(p_hs, [handshake], data_in_segments([handshake], [lone]))
    pause_ms = (handshake.start - lone.falls[-1] - unit) / 1e6
    y_top, y_bottom = strip.row_y("clock"), strip.row_y("data_in") + ROW_H
    draw_break(svg, (p_lone.x1 + p_hs.x0) / 2, y_top, y_bottom,
               ["attempt pause:", f"{pause_ms:.1f} ms", "(2 × ips_count + 1", "loop steps)"])
    svg.text((p_lone.x0 + p_lone.x1) / 2, y_bottom + 48 + 5, "lone pulse", 11.5, "middle", weight="bold")
    svg.text((p_lone.x0 + p_lone.x1) / 2, y_bottom + 48 + 19, "data out low", 11, "middle")
    strip.exchange_label(p_hs, handshake, "handshake exchange",
                         f"PC sends {hex2(handshake.sent)}, device answers {hex2(handshake.received)}")
    # The phases of one bit, over bit 7 of the handshake.
    y_ph = strip.row_y("clock") - 30
    t_setup, t_rise, t_fall = handshake.start, handshake.rises[0], handshake.falls[0]
    next_setup = handshake.rises[1] - unit if len(handshake.rises) > 1 else t_fall + unit
    phases = ((t_setup, t_rise, "set-up", 0), (t_rise, t_fall, "high", 11), (t_fall, next_setup, "hold", 0))
    for a, b, s, lift in phases:
        xa, xb = p_hs.x(a), p_hs.x(b)
        svg.line(xa + 1, y_ph, xb - 1, y_ph, GREY, 0.8)
        svg.line(xa + 1, y_ph - 3, xa + 1, y_ph + 3, GREY, 0.8)
        svg.line(xb - 1, y_ph - 3, xb - 1, y_ph + 3, GREY, 0.8)
        svg.text((xa + xb) / 2, y_ph - 5 - lift, s, 9.5, "middle", GREY)
    xa, xb = p_hs.x(handshake.falls[-1] + unit), p_hs.x(handshake.end)
    svg.line(xa + 1, y_ph, xb - 1, y_ph, GREY, 0.8)
    svg.text((xa + xb) / 2, y_ph - 5, "3 units, clock low", 9.5, "middle", GREY)
    wait_s = (contents.first_start - handshake.end) / 1e9
    x_wait = p_hs.x1 + 55
    draw_break(svg, x_wait, y_top, y_bottom,
               ["then the wait", "before the file:", f"{wait_s:.2f} s", "(60001 units)"])
    return x_wait


def transfer_strip(strip, contents, unit):
    """The transfer exchanges drawn, back to back but for long pauses; `unit`
    in ns. Returns the last panel."""
    svg = strip.svg
    strip.labels()
    svg.text(14, strip.top + 8, transfer_title(contents), 14, weight="bold")
    y_top, y_bottom = strip.row_y("clock"), strip.row_y("data_in") + ROW_H
    x0, panel, previous = LABEL_W, None, None
    for run in runs_without_pause(contents.window, unit):
        if panel is not None:
            draw_break(svg, panel.x1 + 70, y_top, y_bottom,
                       pause_texts(contents, previous[-1], unit))
            x0 = panel.x1 + 140
        previous = run
        panel = Panel(run[0].start, run[-1].end, x0, unit)
        strip.draw_panel(panel, run, data_in_segments(run))
        for ex in run:
            line1, line2 = exchange_texts(contents, ex)
            strip.exchange_label(panel, ex, line1, line2)
    return panel


def runs_without_pause(window, unit):
    """The drawn exchanges in runs that follow each other within a few units;
    a longer pause (after a progress line) is drawn as a break."""
    runs = [[window[0]]]
    for ex in window[1:]:
        if ex.start - runs[-1][-1].falls[-1] > 10 * unit:
            runs.append([])
        runs[-1].append(ex)
    return runs
