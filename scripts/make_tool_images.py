#!/usr/bin/env python3
"""Draws the tool palette's icons and the tools' bitmap cursors.

    python3 scripts/make_tool_images.py [OUTPUT_DIR]

OUTPUT_DIR defaults to resources/Images. Each tool has a glyph drawn from
simple strokes and fills in a unit box. Icons are 24 x 24 RGBA: "<name>.png"
dark on transparent (button off), "<name>2.png" white on blue (button on),
and three selected-state pictures on a lighter blue. Cursors are 32 x 32
one-bit pictures: the glyph in black with a small arrow whose tip is the hot
spot, and a mask that is the picture grown by one pixel, so the cursor shows
with a white rim on any background. Standard library only; deterministic.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# --- shapes in a unit box: each is a predicate inside(x, y) ------------------


def seg(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1e-12

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= (w / 2) ** 2
    return inside


def polyline(points, w, closed=False):
    pts = list(points) + ([points[0]] if closed else [])
    parts = [seg(*pts[i], *pts[i + 1], w) for i in range(len(pts) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry, w, a0=0.0, a1=360.0):
    """Outline of an ellipse, optionally only the arc from a0 to a1 degrees."""
    def inside(x, y):
        dx, dy = (x - cx) / rx, (y - cy) / ry
        d = math.hypot(dx, dy)
        if abs(d - 1.0) * min(rx, ry) > w / 2:
            return False
        if a1 - a0 >= 360.0:
            return True
        a = math.degrees(math.atan2(dy, dx)) % 360.0
        return (a - a0) % 360.0 <= (a1 - a0)
    return inside


def poly(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                c = not c
        return c
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


W = 0.09  # standard stroke in the unit box

# --- the glyphs --------------------------------------------------------------


def g_pointer():
    return poly([(0.22, 0.05), (0.22, 0.82), (0.40, 0.64), (0.55, 0.95), (0.66, 0.90),
                 (0.52, 0.60), (0.76, 0.60)])


def g_zoom(plus=False):
    s = [ellipse(0.40, 0.40, 0.28, 0.28, W), seg(0.60, 0.60, 0.92, 0.92, 0.16)]
    if plus:
        s += [seg(0.27, 0.40, 0.53, 0.40, W), seg(0.40, 0.27, 0.40, 0.53, W)]
    return union(*s)


def g_ruler():
    body = polyline([(0.05, 0.70), (0.70, 0.05), (0.95, 0.30), (0.30, 0.95)], 0.07, closed=True)
    ticks = [seg(0.05 + 0.13 * i + 0.06, 0.70 - 0.13 * i - 0.06,
                 0.05 + 0.13 * i + 0.06 + (0.10 if i % 2 else 0.16) / 1.41,
                 0.70 - 0.13 * i - 0.06 + (0.10 if i % 2 else 0.16) / 1.41, 0.05) for i in range(1, 5)]
    return union(body, *ticks)


def atom():
    return union(disc(0.38, 0.55, 0.26))


def g_add_atom():
    return union(atom(), seg(0.62, 0.20, 0.96, 0.20, 0.10), seg(0.79, 0.03, 0.79, 0.37, 0.10))


def g_delete_atom():
    return union(atom(), seg(0.64, 0.06, 0.94, 0.36, 0.10), seg(0.94, 0.06, 0.64, 0.36, 0.10))


def arrow_head(tx, ty, dx, dy, size=0.14):
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    bx, by = tx - dx * size, ty - dy * size
    return poly([(tx, ty), (bx - dy * size * 0.7, by + dx * size * 0.7), (bx + dy * size * 0.7, by - dx * size * 0.7)])


def g_move_atom():
    c = 0.5
    s = [disc(c, c, 0.18), seg(0.12, c, 0.88, c, 0.06), seg(c, 0.12, c, 0.88, 0.06)]
    s += [arrow_head(0.04, c, -1, 0), arrow_head(0.96, c, 1, 0), arrow_head(c, 0.04, 0, -1), arrow_head(c, 0.96, 0, 1)]
    return union(*s)


def g_interface():
    s = [seg(0.5, 0.04, 0.5, 0.96, 0.07)]
    for i in range(3):
        for j in range(4):
            s.append(disc(0.14 + 0.13 * (i % 2) + 0.0 * j, 0.14 + 0.24 * j, 0.07))
            s.append(disc(0.70 + 0.16 * i - 0.16 * (i > 0), 0.18 + 0.21 * j + 0.1 * (i % 2), 0.07))
    return union(*s)


def g_rotate():
    return union(ellipse(0.5, 0.5, 0.36, 0.36, W, 200.0, 500.0), arrow_head(0.16, 0.40, -0.2, 1.0, 0.2))


def g_question():
    return union(ellipse(0.5, 0.32, 0.22, 0.20, 0.12, 180.0, 450.0),
                 seg(0.5, 0.52, 0.5, 0.70, 0.12), disc(0.5, 0.87, 0.08))


def g_unit_cell():
    f = [(0.08, 0.34), (0.66, 0.34), (0.66, 0.92), (0.08, 0.92)]
    b = [(x + 0.26, y - 0.26) for x, y in f]
    s = [polyline(f, 0.07, True), polyline(b, 0.07, True)]
    s += [seg(*f[i], *b[i], 0.07) for i in range(4)]
    return union(*s)


def g_animate():
    return union(ellipse(0.5, 0.5, 0.42, 0.42, 0.07), poly([(0.38, 0.28), (0.38, 0.72), (0.74, 0.50)]))


def g_angle():
    return union(seg(0.10, 0.88, 0.92, 0.88, W), seg(0.10, 0.88, 0.62, 0.12, W),
                 ellipse(0.10, 0.88, 0.40, 0.40, 0.07, 305.0, 360.0))


def g_plane():
    return union(poly([(0.05, 0.72), (0.35, 0.28), (0.95, 0.28), (0.65, 0.72)]))


def g_picker():
    return union(seg(0.14, 0.86, 0.58, 0.42, 0.12), disc(0.74, 0.26, 0.18), seg(0.46, 0.30, 0.70, 0.54, 0.10),
                 disc(0.12, 0.88, 0.07))


def g_hand():
    s = [poly([(0.22, 0.50), (0.78, 0.50), (0.74, 0.86), (0.30, 0.94), (0.18, 0.72)])]
    for i, top in enumerate((0.22, 0.10, 0.12, 0.26)):
        x = 0.28 + 0.15 * i
        s.append(seg(x, top, x, 0.56, 0.12))
    s.append(seg(0.10, 0.46, 0.22, 0.66, 0.12))
    return union(*s)


def g_line():
    return union(seg(0.14, 0.86, 0.86, 0.14, W), disc(0.14, 0.86, 0.09), disc(0.86, 0.14, 0.09))


def dashed(points, w, dash=0.12):
    out = []
    for i in range(len(points)):
        (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
        n = max(1, int(math.hypot(xb - xa, yb - ya) / dash))
        for k in range(0, n, 2):
            t0, t1 = k / n, min(1.0, (k + 1) / n)
            out.append(seg(xa + (xb - xa) * t0, ya + (yb - ya) * t0, xa + (xb - xa) * t1, ya + (yb - ya) * t1, w))
    return out


def g_rect3d():
    f = [(0.06, 0.34), (0.68, 0.34), (0.68, 0.94), (0.06, 0.94)]
    b = [(x + 0.26, y - 0.28) for x, y in f]
    return union(*dashed(f, 0.07), *dashed(b, 0.07), *[seg(*f[i], *b[i], 0.07) for i in range(4)])


def g_oval3d():
    return union(ellipse(0.5, 0.24, 0.40, 0.16, 0.07), ellipse(0.5, 0.76, 0.40, 0.16, 0.07, 0.0, 180.0),
                 seg(0.10, 0.24, 0.10, 0.76, 0.07), seg(0.90, 0.24, 0.90, 0.76, 0.07))


def g_ellipsoid():
    return union(ellipse(0.5, 0.5, 0.44, 0.34, 0.07), ellipse(0.5, 0.5, 0.44, 0.12, 0.05, 0.0, 180.0))


def g_poly3d():
    f = [(0.06, 0.50), (0.30, 0.34), (0.64, 0.46), (0.54, 0.94), (0.16, 0.90)]
    b = [(x + 0.30, y - 0.30) for x, y in f]
    return union(polyline(f, 0.07, True), polyline(b, 0.07, True), *[seg(*f[i], *b[i], 0.05) for i in range(5)])


# The image window's own tools: flat 2D selections drawn dashed, and a line
# with the profile it traces.
def g_rect_selection():
    return union(*dashed([(0.08, 0.18), (0.92, 0.18), (0.92, 0.82), (0.08, 0.82)], 0.08, 0.11))


def g_oval_selection():
    arcs = [ellipse(0.5, 0.5, 0.44, 0.32, 0.08, a, a + 22.0) for a in range(0, 360, 45)]
    return union(*arcs)


def g_poly_selection():
    return union(*dashed([(0.06, 0.40), (0.40, 0.10), (0.94, 0.30), (0.70, 0.90), (0.20, 0.80)], 0.08, 0.11))


def g_line_trace():
    profile = [(0.06 + 0.088 * i, 0.40 - 0.26 * math.exp(-((i - 5) / 2.0) ** 2)) for i in range(11)]
    return union(seg(0.10, 0.90, 0.90, 0.62, W), disc(0.10, 0.90, 0.08), disc(0.90, 0.62, 0.08),
                 polyline(profile, 0.07))


# icon name -> glyph; "2" pictures are drawn for every entry
ICONS = {
    "pointerNew": g_pointer, "magnifyingGlass": g_zoom, "rulerNew": g_ruler, "addAtomsNew": g_add_atom,
    "moveAtomsNew": g_move_atom, "interfaceNew": g_interface, "rotateNew": g_rotate,
    "questionMarkNew": g_question, "unitCellNew": g_unit_cell, "animateNew": g_animate, "angleNew": g_angle,
    "deleteAtomsNew": g_delete_atom, "planeNew": g_plane, "pickerNew": g_picker, "HandTool": g_hand,
    "lineToolNew": g_line, "rect3dselection": g_rect3d, "oval3dselection": g_oval3d,
    "ellipse3DSelectionNew": g_ellipsoid, "poly3dselection": g_poly3d,
    "rectSelectionNew": g_rect_selection, "ovalSelectionNew": g_oval_selection,
    "polySelectionNew": g_poly_selection, "lineTraceNew": g_line_trace,
}


# The HDF5 inspector's tree: a folder for groups, a grid for datasets, a tag for
# attributes and a "T" for named datatypes; one picture each, dark on clear.
def g_folder():
    return polyline([(0.05, 0.2), (0.4, 0.2), (0.5, 0.32), (0.95, 0.32), (0.95, 0.85), (0.05, 0.85)], 0.08, True)


def g_dataset():
    lines = [seg(0.1, y, 0.9, y, 0.06) for y in (0.1, 0.37, 0.63, 0.9)]
    lines += [seg(x, 0.1, x, 0.9, 0.06) for x in (0.1, 0.37, 0.63, 0.9)]
    return union(*lines)


def g_attribute():
    return union(polyline([(0.1, 0.5), (0.35, 0.2), (0.9, 0.2), (0.9, 0.8), (0.35, 0.8)], 0.08, True),
                 disc(0.38, 0.5, 0.08))


def g_datatype():
    return union(seg(0.15, 0.15, 0.85, 0.15, 0.14), seg(0.5, 0.15, 0.5, 0.9, 0.14))


TREE_ICONS = {"folder": g_folder, "dataset": g_dataset, "attribute": g_attribute, "datatype": g_datatype}

# pictures of the selected state that have their own name
SELECTED = {"questionmark2": g_question, "ovalselection2": g_oval3d, "polyselection2": g_poly3d}

# cursor name -> (glyph, hot spot); the zoom cursor's hot spot is its centre
CURSORS = {
    "zoomUpCursor": (lambda: g_zoom(plus=True), None), "rulerCursor": (g_ruler, (8, 4)),
    "addAtomCursor": (g_add_atom, (8, 4)), "moveAtomCursor": (g_move_atom, (8, 4)),
    "questionMarkCursor": (g_question, (8, 4)), "unitCellCursor": (g_unit_cell, (8, 4)),
    "angleCursor": (g_angle, (8, 4)), "deleteAtomCursor": (g_delete_atom, (8, 4)),
    "planeCursor": (g_plane, (8, 4)), "pickerCursor": (g_picker, (8, 22)),
}
# the picker's own tip is its hot spot: drawn there, without the arrow
OWN_TIP = {"pickerCursor": (5.6, 4.4, 20.0)}
MASK_NAMES = {"zoomUpCursor": "zoomCursorMask"}

# --- rendering ---------------------------------------------------------------


def coverage(shape, px, py, box, n=4):
    x0, y0, size = box
    hits = 0
    for sy in range(n):
        for sx in range(n):
            x = (px + (sx + 0.5) / n - x0) / size
            y = (py + (sy + 0.5) / n - y0) / size
            hits += shape(x, y)
    return hits / (n * n)


def rounded_rect(w, h, r):
    def inside(x, y):
        cx, cy = min(max(x, r), w - r), min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def icon(glyph, fg, bg):
    size = 24
    back = rounded_rect(size, size, 4.0) if bg else None
    shape = glyph()
    out = []
    for y in range(size):
        for x in range(size):
            rgb, a = (0, 0, 0), 0.0
            if back:
                cb = sum(back(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4)) / 16
                rgb, a = bg, cb
            c = coverage(shape, x, y, (3.0, 3.0, 18.0))
            rgb = tuple(rgb[i] * (1 - c) + fg[i] * c for i in range(3))
            a = a + c * (1 - a)
            out.append((rgb, a))
    return size, size, out


def cursor_bits(glyph, hot, own_tip=None):
    size = 32
    shape = glyph()
    bits = [[False] * size for _ in range(size)]
    if own_tip:
        box = own_tip
    elif hot is None:
        box = (4.0, 4.0, 24.0)
    else:
        hx, hy = hot
        # a small arrow whose tip is the hot spot, the glyph beside it
        arrow = poly([(0, 0), (0, 11), (3, 8), (5, 12), (7, 11), (5, 7), (9, 7)])
        for y in range(size):
            for x in range(size):
                if arrow(x + 0.5 - hx, y + 0.5 - hy):
                    bits[y][x] = True
        box = (14.0, 14.0, 16.0)
    for y in range(size):
        for x in range(size):
            if coverage(shape, x, y, box, 2) >= 0.5:
                bits[y][x] = True
    mask = [[any(bits[yy][xx] for yy in range(max(0, y - 1), min(size, y + 2))
                 for xx in range(max(0, x - 1), min(size, x + 2))) for x in range(size)] for y in range(size)]
    return bits, mask


def png(path, width, height, colour_type, depth, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def write_rgba(path, picture):
    w, h, px = picture
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            rgb, a = px[y * w + x]
            row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (*rgb, a))
        rows.append(bytes(row))
    png(path, w, h, 6, 8, rows)


def write_bits(path, bits):
    """One-bit grey: set bits are black (Qt reads black as the bitmap's 1)."""
    rows = []
    for line in bits:
        row = bytearray((len(line) + 7) // 8)
        for x, on in enumerate(line):
            if not on:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    png(path, len(bits[0]), len(bits), 0, 1, rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "Images")
    os.makedirs(out, exist_ok=True)
    dark, white = (0.12, 0.14, 0.18), (1.0, 1.0, 1.0)
    on_bg, selected_bg = (0.16, 0.36, 0.70), (0.36, 0.58, 0.90)
    for name, glyph in ICONS.items():
        write_rgba(os.path.join(out, name + ".png"), icon(glyph, dark, None))
        write_rgba(os.path.join(out, name + "2.png"), icon(glyph, white, on_bg))
    for name, glyph in TREE_ICONS.items():
        write_rgba(os.path.join(out, name + ".png"), icon(glyph, dark, None))
    for name, glyph in SELECTED.items():
        write_rgba(os.path.join(out, name + ".png"), icon(glyph, white, selected_bg))
    for name, (glyph, hot) in CURSORS.items():
        bits, mask = cursor_bits(glyph, hot, OWN_TIP.get(name))
        write_bits(os.path.join(out, name + ".png"), bits)
        write_bits(os.path.join(out, MASK_NAMES.get(name, name + "Mask") + ".png"), mask)


if __name__ == "__main__":
    main()
