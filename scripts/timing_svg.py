"""The drawing pieces of scripts/timing-diagram's SVG picture: the document,
panels that draw a stretch of the trace to scale, digital lines and breaks.
Python 3 standard library only.
"""

from dataclasses import dataclass
from html import escape

PX = 17            # pixels per delay unit
LABEL_W = 178      # the signal names on the left
ROW_H = 26         # one signal
ROW_GAP = 16
FONT = "DejaVu Sans, Helvetica, Arial, sans-serif"
MONO = "DejaVu Sans Mono, Menlo, Consolas, monospace"
INK, GREY, BLUE, RED = "#222", "#999", "#1f5fbf", "#b8321a"


class Svg:
    """An SVG document being drawn, one element at a time; coordinates in pixels."""

    def __init__(self):
        self.parts = []

    def add(self, s):
        self.parts.append(s)

    def line(self, x1, y1, x2, y2, color=INK, width=1.0, dash=None):
        d = f' stroke-dasharray="{dash}"' if dash else ""
        self.add(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" '
                 f'stroke="{color}" stroke-width="{width}"{d}/>')

    def poly(self, points, color=INK, width=1.6):
        pts = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        self.add(f'<polyline points="{pts}" fill="none" stroke="{color}" '
                 f'stroke-width="{width}" stroke-linejoin="miter"/>')

    def text(self, x, y, s, size=12, anchor="start", color=INK, mono=False, weight="normal"):
        family = MONO if mono else FONT
        self.add(f'<text x="{x:.1f}" y="{y:.1f}" font-family="{family}" font-size="{size}" '
                 f'text-anchor="{anchor}" fill="{color}" font-weight="{weight}">{escape(s)}</text>')

    def rect(self, x, y, w, h, fill, opacity=1.0):
        self.add(f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" '
                 f'fill="{fill}" fill-opacity="{opacity}"/>')

    def document(self, width, height):
        """The whole document's text, on a white ground of `width` by `height`."""
        body = "\n".join(self.parts)
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height:.0f}" '
                f'viewBox="0 0 {width:.0f} {height:.0f}">\n'
                f'<rect width="100%" height="100%" fill="white"/>\n{body}\n</svg>\n')


@dataclass
class Panel:
    """A stretch of the trace drawn to scale: [t0, t1] (ns) from x0, PX
    pixels for each `unit` ns."""
    t0: int
    t1: int
    x0: float
    unit: float

    def x(self, t):
        return self.x0 + (t - self.t0) / self.unit * PX

    @property
    def x1(self):
        return self.x(self.t1)


def wave(svg, panel, y, changes, initial, color=INK):
    """A digital line over the panel; `changes` are (t, level) in time order."""
    level = initial
    pts = [(panel.x0, y + (0 if level else ROW_H))]
    for t, new in changes:
        if t <= panel.t0 or t >= panel.t1 or new == level:
            if t <= panel.t0:
                level = new
                pts = [(panel.x0, y + (0 if level else ROW_H))]
            continue
        x = panel.x(t)
        pts.append((x, y + (0 if level else ROW_H)))
        level = new
        pts.append((x, y + (0 if level else ROW_H)))
    pts.append((panel.x1, y + (0 if level else ROW_H)))
    svg.poly(pts, color)


def draw_break(svg, x, top, bottom, label_lines):
    """A break between two panels at `x`, its label lines below `bottom`."""
    for dx in (-3, 3):
        svg.line(x + dx - 4, bottom + 4, x + dx + 4, top - 4, GREY, 1.2)
    for i, s in enumerate(label_lines):
        svg.text(x, bottom + 30 + 13 * i, s, size=10.5, anchor="middle", color=GREY)



ROWS = ["clock", "data_out", "data_in"]
ROW_NAMES = {"clock": ("clock", "pin 3, data bit 1"),
             "data_out": ("data out (PC)", "pin 2, data bit 0"),
             "data_in": ("data in (device)", "pin 12, status bit 5")}
STRIP_H = 70 + len(ROWS) * (ROW_H + ROW_GAP) + 78  # a strip's height, its title to its labels


class Strip:
    """One strip of the picture from `top`: the three signals' rows, with
    panels of bursts (lptsend_exchanges.Burst) drawn in them."""

    def __init__(self, svg, top):
        self.svg, self.top = svg, top

    def row_y(self, name):
        return self.top + 64 + ROWS.index(name) * (ROW_H + ROW_GAP)

    def labels(self):
        for name in ROWS:
            y = self.row_y(name)
            self.svg.text(14, y + 11, ROW_NAMES[name][0], size=12.5, weight="bold")
            self.svg.text(14, y + 25, ROW_NAMES[name][1], size=10.5, color=GREY)

    def draw_panel(self, panel, bursts, data_in_from):
        """The bursts' signals over `panel`; `data_in_from(panel)` gives the
        data in line's (start, end, level) segments, level None where unknown."""
        svg = self.svg
        y_clk, y_out, y_in = (self.row_y(n) for n in ROWS)
        # Clock and data out from every write inside the panel.
        writes = [w for b in bursts for w in b.writes]
        wave(svg, panel, y_clk, [(w.t, w.clock) for w in writes], 0)
        wave(svg, panel, y_out, [(w.t, w.data_out) for w in writes], 0)
        # Data in: the level read at each sample, drawn from the falling edge
        # before it (where the simulated device changes its line).
        segments = data_in_from(panel)
        for a, b, level in segments:
            xa, xb = max(panel.x(a), panel.x0), min(panel.x(b), panel.x1)
            if xb <= xa:
                continue
            if level is None:
                svg.rect(xa, y_in + 4, xb - xa, ROW_H - 8, GREY, 0.18)
                if xb - xa > 40:
                    svg.text((xa + xb) / 2, y_in + ROW_H / 2 + 4, "not read", 9.5, "middle", GREY)
            else:
                yy = y_in + (0 if level else ROW_H)
                svg.line(xa, yy, xb, yy, BLUE, 1.6)
        for (a, _, l1), (b, _, l2) in zip(segments, segments[1:]):
            if l1 is not None and l2 is not None and l1 != l2 and panel.t0 < b < panel.t1:
                svg.line(panel.x(b), y_in, panel.x(b), y_in + ROW_H, BLUE, 1.6)
        for b in bursts:
            for k, (rise, fall) in enumerate(zip(b.rises, b.falls)):
                if not panel.t0 <= rise <= panel.t1:
                    continue
                xm = (panel.x(rise) + panel.x(fall)) / 2
                bit = 7 - k if len(b.rises) == 8 else None
                if bit is not None:
                    svg.text(xm, y_clk - 5, str(bit), 10, "middle", GREY)
                    svg.text(xm, y_out + ROW_H / 2 + 4, str((b.sent >> bit) & 1), 11, "middle", INK, True)
            for k, r in enumerate(b.reads):
                if not panel.t0 <= r.t <= panel.t1:
                    continue
                x = panel.x(r.t)
                svg.line(x, y_clk - 2, x, y_in + ROW_H + 2, RED, 0.7, "2,2")
                svg.add(f'<path d="M{x:.1f},{y_in + ROW_H + 3:.1f} l-4,7 h8 z" fill="{RED}"/>')
                # The value read, in the middle of the clock-high window.
                xm = (panel.x(b.rises[k]) + x) / 2 if k < len(b.rises) else x - 6
                svg.text(xm, y_in + ROW_H / 2 + 4, str(r.data_in), 11, "middle", BLUE, True)
        # Time axis in delay units from the panel's start.
        y_axis = y_in + ROW_H + 24
        units = int(round((panel.t1 - panel.t0) / panel.unit))
        svg.line(panel.x0, y_axis, panel.x1, y_axis, GREY, 0.8)
        for u in range(units + 1):
            x = panel.x0 + u * PX
            major = u % 3 == 0
            svg.line(x, y_axis, x, y_axis + (5 if major else 3), GREY, 0.8)
            if major:
                svg.text(x, y_axis + 16, str(u), 9.5, "middle", GREY)

    def exchange_label(self, panel, b, line1, line2):
        """A bracket under the burst `b`, from its start to its end, and two lines."""
        svg = self.svg
        y = self.row_y("data_in") + ROW_H + 48
        xa, xb = panel.x(b.start), panel.x(b.end)
        svg.line(xa + 1, y - 12, xa + 1, y - 6, INK, 0.8)
        svg.line(xb - 1, y - 12, xb - 1, y - 6, INK, 0.8)
        svg.line(xa + 1, y - 9, xb - 1, y - 9, INK, 0.8)
        svg.text((xa + xb) / 2, y + 5, line1, 11.5, "middle", INK, weight="bold")
        svg.text((xa + xb) / 2, y + 19, line2, 11, "middle")


def data_in_segments(bursts, earlier=()):
    """The data_in_from of Strip.draw_panel for `bursts`: each read's level
    from the fall before it to the fall after it. Falls before the drawn
    ones start no segment inside a panel: those of `earlier` bursts are the
    only ones needed."""
    def segments(panel):
        out = []
        all_falls = sorted(f for b in list(earlier) + bursts for f in b.falls)
        for b in bursts:
            for r in b.reads:
                before = [f for f in all_falls if f < r.t]
                start = before[-1] if before else panel.t0
                after = [f for f in all_falls if f > r.t]
                end = after[0] if after else panel.t1
                out.append((start, end, r.data_in))
        out.sort()
        filled = []
        cursor = panel.t0
        for a, b, level in out:
            if a > cursor:
                filled.append((cursor, a, None))
            filled.append((a, b, level))
            cursor = b
        if cursor < panel.t1:
            filled.append((cursor, panel.t1, None))
        return filled
    return segments
