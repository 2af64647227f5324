#!/usr/bin/env python3
"""Draws the start-up picture and the program icon of the resource bundle.

    python3 scripts/make_images.py [OUTPUT_DIR]

OUTPUT_DIR defaults to resources/Images. Writes QuarvelScreen.png (640 x 400,
the splash; its lower right stays dark for the white version line drawn at
(330, 380)) and quarvelIcon.png (64 x 64 with transparency). Everything is drawn
here from simple shapes; standard library only (zlib writes the PNG), so the
output is deterministic.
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


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(ROOT, "resources", "Images")
    os.makedirs(out, exist_ok=True)
    splash(os.path.join(out, "QuarvelScreen.png"))
    icon(os.path.join(out, "quarvelIcon.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
