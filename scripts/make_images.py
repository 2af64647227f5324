#!/usr/bin/env python3
"""Draws the start-up picture and the program icon of the resource bundle.

    python3 scripts/make_images.py [OUTPUT_DIR]

OUTPUT_DIR defaults to resources/Images. Writes QuarvelScreen.png (640 x 400,
the splash; its lower right stays dark for the white version line drawn at
(330, 380)), quarvelIcon.png (64 x 64 with transparency), the six space-group
maps spacegroups/<system>.png (the Hermann-Mauguin symbols of
scripts/data/spacegroup-symbols.tsv in cells of 57 x 23 pixels, on the grid the
pickers click on) and periodicTable.png (491 x 280, elements 1 to 92 of
scripts/data/elements.tsv, each under the cell its picker lays over it).
Everything is drawn here from simple shapes and a small bitmap alphabet;
standard library only (zlib writes the PNG), so the output is deterministic.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class Canvas:
    """An RGBA float picture with painter's-order drawing and per-pixel coverage."""

    def __init__(self, width, height, rgba=(0.0, 0.0, 0.0, 0.0)):
        self.w, self.h = width, height
        self.px = [list(rgba) for _ in range(width * height)]

    def blend(self, x, y, rgb, alpha):
        if alpha <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        a = min(alpha, 1.0)
        for i in range(3):
            p[i] = p[i] * (1.0 - a) + rgb[i] * a
        p[3] = p[3] + a * (1.0 - p[3])

    def fill(self, shader):
        """shader(x, y) -> (rgb, alpha) over every pixel centre."""
        for y in range(self.h):
            for x in range(self.w):
                rgb, a = shader(x + 0.5, y + 0.5)
                self.blend(x, y, rgb, a)

    def sphere(self, cx, cy, r, base, light=(-0.45, -0.55, 0.70)):
        """A shaded ball with a specular spot, edges smoothed by 4 x 4 sub-samples."""
        norm = math.sqrt(sum(c * c for c in light))
        lx, ly, lz = (c / norm for c in light)
        x0, x1 = int(math.floor(cx - r - 1)), int(math.ceil(cx + r + 1))
        y0, y1 = int(math.floor(cy - r - 1)), int(math.ceil(cy + r + 1))
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                inside = 0
                for sy in range(4):
                    for sx in range(4):
                        dx = x + (sx + 0.5) / 4.0 - cx
                        dy = y + (sy + 0.5) / 4.0 - cy
                        if dx * dx + dy * dy <= r * r:
                            inside += 1
                if not inside:
                    continue
                dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
                d2 = min(dx * dx + dy * dy, 1.0)
                nz = math.sqrt(1.0 - d2)
                diffuse = max(0.0, dx * lx + dy * ly + nz * lz)
                # Blinn-Phong highlight with the viewer on +z.
                hx, hy, hz = lx, ly, lz + 1.0
                hn = math.sqrt(hx * hx + hy * hy + hz * hz)
                spec = max(0.0, (dx * hx + dy * hy + nz * hz) / hn) ** 40
                shade = 0.22 + 0.78 * diffuse
                rgb = [min(1.0, c * shade + 0.85 * spec) for c in base]
                self.blend(x, y, rgb, inside / 16.0)

    def line(self, xa, ya, xb, yb, width, rgb, alpha=1.0):
        """A straight stroke with round ends, smoothed over one pixel."""
        half = width / 2.0
        x0, x1 = int(min(xa, xb) - half - 2), int(max(xa, xb) + half + 2)
        y0, y1 = int(min(ya, yb) - half - 2), int(max(ya, yb) + half + 2)
        vx, vy = xb - xa, yb - ya
        length2 = vx * vx + vy * vy or 1.0
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px, py = x + 0.5 - xa, y + 0.5 - ya
                t = max(0.0, min(1.0, (px * vx + py * vy) / length2))
                d = math.hypot(px - t * vx, py - t * vy)
                cover = max(0.0, min(1.0, half + 0.5 - d))
                self.blend(x, y, rgb, alpha * cover)

    def rect(self, x, y, w, h, rgb, alpha=1.0):
        for yy in range(int(y), int(y + h)):
            for xx in range(int(x), int(x + w)):
                self.blend(xx, yy, rgb, alpha)

    def png(self, path, with_alpha):
        rows = []
        for y in range(self.h):
            row = bytearray([0])  # filter type 0 for every row
            for x in range(self.w):
                p = self.px[y * self.w + x]
                channels = p if with_alpha else p[:3]
                row.extend(int(round(max(0.0, min(1.0, c)) * 255)) for c in channels)
            rows.append(bytes(row))
        raw = b"".join(rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        colour_type = 6 if with_alpha else 2
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, colour_type, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))
        print("wrote", os.path.relpath(path, ROOT))


# A 5 x 7 block alphabet, just the letters the title needs.
GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}


def draw_text(canvas, text, left, top, cell, rgb):
    """Block letters: each lit cell of the glyph becomes a rounded square."""
    x = left
    for ch in text:
        glyph = GLYPHS[ch]
        for gy, bits in enumerate(glyph):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    cx = x + gx * cell + cell / 2.0
                    cy = top + gy * cell + cell / 2.0
                    canvas.line(cx - 0.01, cy, cx + 0.01, cy, cell * 0.92, rgb)
        x += 6 * cell


def splash(path):
    w, h = 640, 400
    c = Canvas(w, h)
    top, bottom = (0.05, 0.09, 0.20), (0.01, 0.02, 0.06)

    def background(x, y):
        t = y / h
        glow = math.exp(-(((x - 470) / 260.0) ** 2 + ((y - 150) / 170.0) ** 2))
        rgb = [top[i] * (1 - t) + bottom[i] * t + 0.10 * glow * (0.3, 0.5, 1.0)[i] for i in range(3)]
        return rgb, 1.0

    c.fill(background)

    # One layer of a rock-salt lattice seen slightly from above: a grid of large
    # and small ions with bonds between neighbours, drawn back to front.
    origin_x, origin_y = 300.0, 40.0
    ex, ey = (62.0, 10.0), (-26.0, 34.0)
    sites = []
    for j in range(6):
        for i in range(6):
            sx = origin_x + i * ex[0] + j * ey[0]
            sy = origin_y + i * ex[1] + j * ey[1]
            sites.append((sy, sx, (i + j) % 2, i, j))
    for sy, sx, kind, i, j in sites:
        for di, dj in ((1, 0), (0, 1)):
            if i + di < 6 and j + dj < 6:
                tx = origin_x + (i + di) * ex[0] + (j + dj) * ey[0]
                ty = origin_y + (i + di) * ex[1] + (j + dj) * ey[1]
                c.line(sx, sy, tx, ty, 3.0, (0.55, 0.62, 0.75), 0.55)
    for sy, sx, kind, i, j in sorted(sites):
        fade = 0.55 + 0.45 * (j / 5.0)
        if kind == 0:
            c.sphere(sx, sy, 17.0, [v * fade for v in (0.20, 0.55, 0.95)])
        else:
            c.sphere(sx, sy, 10.0, [v * fade for v in (0.95, 0.62, 0.18)])

    # Darken the lower right so the white version line stays readable.
    def shade(x, y):
        across = max(0.0, min(1.0, (x - 260) / 80.0))
        down = max(0.0, min(1.0, (y - 300) / 60.0))
        return (0.01, 0.02, 0.06), 0.85 * across * down

    c.fill(shade)

    draw_text(c, "QUARVEL", 40, 250, 8, (0.93, 0.95, 1.0))
    c.line(40, 320, 370, 320, 2.0, (0.35, 0.65, 1.0), 0.9)
    c.png(path, with_alpha=False)


def icon(path):
    s = 64
    c = Canvas(s, s)
    radius = 12.0

    def rounded_square(x, y):
        # Distance outside a rounded square inset by 2 pixels.
        qx = max(abs(x - s / 2.0) - (s / 2.0 - 2 - radius), 0.0)
        qy = max(abs(y - s / 2.0) - (s / 2.0 - 2 - radius), 0.0)
        d = math.hypot(qx, qy) - radius
        cover = max(0.0, min(1.0, 0.5 - d))
        t = y / s
        rgb = (0.07 + 0.05 * (1 - t), 0.12 + 0.08 * (1 - t), 0.28 + 0.12 * (1 - t))
        return rgb, cover

    c.fill(rounded_square)
    # A body-centred cell: front and back squares, edges, eight corner balls
    # and one in the middle.
    front = [(14, 22), (40, 22), (40, 48), (14, 48)]
    back = [(x + 10, y - 8) for x, y in front]
    edge = (0.62, 0.70, 0.85)
    for quad in (back, front):
        for k in range(4):
            a, b = quad[k], quad[(k + 1) % 4]
            c.line(a[0], a[1], b[0], b[1], 1.6, edge, 0.9)
    for a, b in zip(front, back):
        c.line(a[0], a[1], b[0], b[1], 1.6, edge, 0.9)
    for x, y in back:
        c.sphere(x, y, 5.0, (0.25, 0.55, 0.95))
    c.sphere(32, 31, 7.0, (0.95, 0.60, 0.15))
    for x, y in front:
        c.sphere(x, y, 6.0, (0.30, 0.65, 1.0))
    c.png(path, with_alpha=True)


# --- the pickers' pictures ---------------------------------------------------

# A 5 x 7 bitmap alphabet (an eighth row for descenders) for the symbols of the
# space groups and the elements, and 3 x 5 digits for subscripts and numbers.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11100", "10010", "10001", "10001", "10001", "10010", "11100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "b": ["10000", "10000", "10110", "11001", "10001", "10001", "11110"],
    "c": ["00000", "00000", "01110", "10000", "10000", "10001", "01110"],
    "d": ["00001", "00001", "01101", "10011", "10001", "10001", "01111"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "f": ["00110", "01001", "01000", "11100", "01000", "01000", "01000"],
    "g": ["00000", "00000", "01111", "10001", "10001", "01111", "00001", "01110"],
    "h": ["10000", "10000", "10110", "11001", "10001", "10001", "10001"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "l": ["01100", "00100", "00100", "00100", "00100", "00100", "01110"],
    "m": ["00000", "00000", "11010", "10101", "10101", "10001", "10001"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "s": ["00000", "00000", "01110", "10000", "01110", "00001", "11110"],
    "t": ["01000", "01000", "11100", "01000", "01000", "01001", "00110"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "y": ["00000", "00000", "10001", "10001", "10001", "01111", "00001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11111", "00010", "00100", "00010", "00001", "10001", "01110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "/": ["00001", "00001", "00010", "00100", "01000", "10000", "10000"],
}
SMALL_DIGITS = {
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "001", "010", "010"],
    "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"],
}

INK = (0.05, 0.08, 0.30)
FAINT = (0.45, 0.48, 0.55)
GRID = (0.70, 0.74, 0.82)
PAPER = (1.0, 1.0, 1.0)


def plot(canvas, bits, left, top, rgb):
    for gy, row in enumerate(bits):
        for gx, bit in enumerate(row):
            if bit == "1":
                canvas.blend(left + gx, top + gy, rgb, 1.0)


def small_number(canvas, text, left, top, rgb):
    for k, ch in enumerate(text):
        plot(canvas, SMALL_DIGITS[ch], left + 4 * k, top, rgb)


def read_table(path):
    """Rows of a tab-separated table whose header is the first line not starting with '#'."""
    header, rows = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if header is None:
                header = line.split("\t")
            else:
                rows.append(dict(zip(header, line.split("\t"))))
    return rows


def symbol_marks(symbol):
    """The printed form of a symbol such as "P 42/m b c": (kind, character)
    pieces, kind "n" normal, "s" subscript, "b" overbarred, " " a narrow gap."""
    marks = []
    for k, part in enumerate(symbol.split()):
        if k:
            marks.append((" ", ""))
        bar = False
        previous = ""
        for ch in part:
            if ch == "-":
                bar = True
                continue
            if ch.isdigit() and previous.isdigit():
                marks.append(("s", ch))
            else:
                marks.append(("b" if bar else "n", ch))
            bar = False
            previous = ch
    return marks


def marks_width(marks):
    return sum({"n": 6, "b": 6, "s": 4, " ": 2}[k] for k, _ in marks) - 1


def draw_symbol(canvas, symbol, cx, top, rgb):
    """The symbol centred on cx, its capitals from top to top + 6."""
    marks = symbol_marks(symbol)
    x = int(round(cx - marks_width(marks) / 2.0))
    for kind, ch in marks:
        if kind == " ":
            x += 2
        elif kind == "s":
            plot(canvas, SMALL_DIGITS[ch], x, top + 4, rgb)
            x += 4
        else:
            plot(canvas, FONT[ch], x, top, rgb)
            if kind == "b":
                canvas.rect(x, top - 2, 5, 1, rgb)
            x += 6


# Picture name, first and last number, columns, rows, grid origin in the label,
# picture size and the label's height (the label centres the picture vertically,
# so the grid sits (label height - picture height) / 2 higher in the picture).
SPACE_GROUP_MAPS = [
    ("monoclinic", 1, 15, 5, 3, (6, 6), (296, 78), 81),
    ("orthorhombic", 16, 74, 10, 6, (6, 6), (582, 149), 149),
    ("tetragonal", 75, 142, 10, 7, (6, 6), (583, 170), 173),
    ("trigonal", 143, 167, 5, 5, (6, 6), (297, 124), 125),
    ("hexagonal", 168, 194, 5, 6, (6, 6), (295, 147), 149),
    ("cubic", 195, 230, 8, 5, (4, 6), (467, 125), 125),
]
CELL_W, CELL_H = 57, 23


def space_group_map(path, symbols, first, last, columns, rows, origin, size, label_height):
    w, h = size
    c = Canvas(w, h, PAPER + (1.0,))
    left, top = origin[0], origin[1] - (label_height - h) // 2
    for n in range(first, last + 1):
        i = n - first
        x, y = left + CELL_W * (i % columns), top + CELL_H * (i // columns)
        if (n - first) // columns % 2:
            c.rect(x, y, CELL_W, CELL_H, (0.94, 0.96, 1.0))
        # Each used cell is outlined on the grid lines: left and top edges on
        # its own first pixel, right and bottom on the next cell's.
        c.rect(x, y, CELL_W + 1, 1, GRID)
        c.rect(x, y + CELL_H, CELL_W + 1, 1, GRID)
        c.rect(x, y, 1, CELL_H + 1, GRID)
        c.rect(x + CELL_W, y, 1, CELL_H + 1, GRID)
        small_number(c, str(n), x + 3, y + 3, FAINT)
        draw_symbol(c, symbols[n], x + CELL_W / 2.0 + 4, y + 10, INK)
    c.png(path, with_alpha=False)


# Top-left corner (dialog pixels) of each element's cell, 24 x 27 pixels; the
# picture sits at (8, 12) in the dialog.
ELEMENT_CELLS = {
    16: {1: 12, 2: 470},
    46: {3: 12, 4: 38, 5: 336, 6: 362, 7: 388, 8: 416, 9: 442, 10: 470},
    74: {11: 12, 12: 38, 13: 336, 14: 362, 15: 388, 16: 416, 17: 442, 18: 470},
    104: dict(zip(range(19, 37), [12, 38, 66, 92, 118, 146, 174, 200, 226, 254, 280, 308, 336, 362, 388, 416,
                                  442, 470])),
    132: dict(zip(range(37, 55), [12, 38, 66, 92, 120, 146, 174, 200, 228, 254, 280, 308, 336, 362, 388, 416,
                                  442, 470])),
    162: dict(zip([55, 56] + list(range(71, 87)), [12, 38, 66, 92, 120, 146, 174, 200, 228, 254, 280, 308, 336,
                                                   362, 388, 416, 442, 470])),
    192: {87: 12, 88: 38},
    226: dict(zip(range(57, 71), [92, 118, 146, 172, 200, 226, 254, 280, 308, 334, 362, 390, 416, 442])),
    260: {89: 92, 90: 119, 91: 146, 92: 173},
}
PICTURE_AT = (8, 12)


def element_block(z):
    if z in (1, 2, 3, 4, 11, 12, 19, 20, 37, 38, 55, 56, 87, 88):
        return (0.99, 0.86, 0.80)  # s
    if 57 <= z <= 70 or 89 <= z <= 92:
        return (0.86, 0.93, 0.80)  # f
    if 21 <= z <= 30 or 39 <= z <= 48 or 71 <= z <= 80:
        return (0.82, 0.88, 0.99)  # d
    return (0.99, 0.95, 0.78)  # p


def periodic_table(path, symbols):
    c = Canvas(491, 280, (0.97, 0.97, 0.97, 1.0))
    for y, row in ELEMENT_CELLS.items():
        for z, x in row.items():
            x0, y0 = x - PICTURE_AT[0], y - PICTURE_AT[1]
            c.rect(x0, y0, 24, 27, element_block(z))
            c.rect(x0, y0, 24, 1, GRID)
            c.rect(x0, y0 + 26, 24, 1, GRID)
            c.rect(x0, y0, 1, 27, GRID)
            c.rect(x0 + 23, y0, 1, 27, GRID)
            small_number(c, str(z), x0 + 3, y0 + 3, FAINT)
            symbol = symbols[z]
            width = 6 * len(symbol) - 1
            plot_left = x0 + (24 - width) // 2
            for k, ch in enumerate(symbol):
                plot(c, FONT[ch], plot_left + 6 * k, y0 + 12, INK)
    c.png(path, with_alpha=False)


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(ROOT, "resources", "Images")
    os.makedirs(os.path.join(out, "spacegroups"), exist_ok=True)
    splash(os.path.join(out, "QuarvelScreen.png"))
    icon(os.path.join(out, "quarvelIcon.png"))
    data = os.path.join(HERE, "data")
    symbols = {int(r["number"]): r["symbol"] for r in read_table(os.path.join(data, "spacegroup-symbols.tsv"))}
    for name, first, last, columns, rows, origin, size, label_height in SPACE_GROUP_MAPS:
        space_group_map(os.path.join(out, "spacegroups", name + ".png"), symbols, first, last, columns, rows,
                        origin, size, label_height)
    elements = {int(r["Z"]): r["symbol"] for r in read_table(os.path.join(data, "elements.tsv"))}
    periodic_table(os.path.join(out, "periodicTable.png"), elements)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
