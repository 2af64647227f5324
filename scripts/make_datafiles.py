#!/usr/bin/env python3
"""Writes the element and scattering-factor data files of the resource bundle.

    python3 scripts/make_datafiles.py [REFERENCE_DIR] [OUTPUT_DIR]

REFERENCE_DIR defaults to scripts/data (the public tables elements.tsv and
xray-form-factors-it-vol-c.tsv, sources in its README), OUTPUT_DIR to
resources/Datafiles. Writes:

  CovalentRadii.txt      symbol, covalent radius (Angstrom), red, green, blue (0..1)
  ScatteringFactors.txt  "Z(SYMBOL)" then a1 b1 a2 b2 a3 b3 a4 b4 c, Z = 1..98
  version.txt            major, minor and incremental version, one per line

Standard library only; the output is deterministic.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Elements 1..92 that the element file leaves out (their compiled-in values stay).
OMITTED = {"At", "Rn", "Fr"}

# Values the program's element file must carry, where they differ from the
# public table: radius and, where given, colour (red, green, blue on 0..1).
FIXED = {
    "H": (0.33, (1.00000, 0.80000, 0.80000)),
    "C": (0.78, (0.50430, 0.28659, 0.16236)),
    "N": (0.78, None),
    "O": (0.78, (0.99997, 0.01328, 0.00000)),
    "P": (1.15, None),
    "Ac": (1.98, (0.39344, 0.62101, 0.45034)),
}

# Lines after the sorted elements, in this order: symbol, radius, colour, comment.
EXTRA = [
    ("D", 0.33, (0.8, 0.8, 1.0), "* deuterium"),
    ("Np", None, None, "* beyond uranium"),
    ("Pu", None, None, "* beyond uranium"),
    ("Am", None, None, "* beyond uranium"),
    ("X", 0.11, (0.0, 0.0, 0.0), "* dummy atom"),
]


def read_tsv(path):
    """Rows of a tab-separated table whose header is the first line not starting with '#'."""
    header = None
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if header is None:
                header = fields
            else:
                rows.append(dict(zip(header, fields)))
    return rows


def element_line(symbol, radius, rgb, comment=""):
    text = "%-3s %5.2f  %8.5f %8.5f %8.5f" % (symbol, radius, rgb[0], rgb[1], rgb[2])
    if comment:
        text += "   " + comment
    return text


def make_covalent_radii(elements):
    by_symbol = {row["symbol"]: row for row in elements}

    def values(symbol):
        row = by_symbol[symbol]
        radius = float(row["covalent_radius"])
        rgb = (float(row["red"]), float(row["green"]), float(row["blue"]))
        if symbol in FIXED:
            fixed_radius, fixed_rgb = FIXED[symbol]
            radius = fixed_radius
            if fixed_rgb is not None:
                rgb = fixed_rgb
        return radius, rgb

    first92 = [row["symbol"] for row in elements if 1 <= int(row["Z"]) <= 92]
    assert len(first92) == 92 and first92[0] == "H" and first92[-1] == "U"
    lines = []
    for symbol in sorted(s for s in first92 if s not in OMITTED):
        radius, rgb = values(symbol)
        lines.append(element_line(symbol, radius, rgb))
    for symbol, radius, rgb, comment in EXTRA:
        if radius is None:
            radius, rgb = values(symbol)
        lines.append(element_line(symbol, radius, rgb, comment))
    assert len(lines) == 94
    return "\n".join(lines) + "\n"


def make_scattering_factors(fits):
    lines = []
    for z, row in enumerate(fits, start=1):
        assert int(row["Z"]) == z, "rows must run Z = 1, 2, ... without gaps"
        order = ["a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4", "c"]
        # The published numbers are copied as printed, not re-formatted.
        lines.append("%d(%s) %s" % (z, row["symbol"].upper(), " ".join(row[k] for k in order)))
    assert len(lines) == 98
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w", encoding="latin-1", newline="\n") as f:
        f.write(text)
    print("wrote", os.path.relpath(path, ROOT))


def main(argv):
    reference = argv[1] if len(argv) > 1 else os.path.join(HERE, "data")
    out = argv[2] if len(argv) > 2 else os.path.join(ROOT, "resources", "Datafiles")
    os.makedirs(out, exist_ok=True)
    elements = read_tsv(os.path.join(reference, "elements.tsv"))
    fits = read_tsv(os.path.join(reference, "xray-form-factors-it-vol-c.tsv"))
    write(os.path.join(out, "CovalentRadii.txt"), make_covalent_radii(elements))
    write(os.path.join(out, "ScatteringFactors.txt"), make_scattering_factors(fits))
    write(os.path.join(out, "version.txt"), "1\n0\n0\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
