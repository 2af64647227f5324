#!/usr/bin/env python3
"""The numpy side of bench_interface_cut.

The bench starts this script once and sends it one request per line; the
script does the cut once and answers with the seconds it took and the number
of atoms kept. A request is

  cut W H D a0 b0 c0 a1 b1 c1 F00 F01 F02 F10 F11 F12 F20 F21 F22 t0 t1 t2 x y z ...

W, H, D: the slab; a0 .. c1 the lowest and highest cell indices; F the matrix
from fractional to slab coordinates, t the slab position of the fractional
origin; then the fractional positions of the unit-cell atoms. The cut: the
fractional positions of every atom of every cell in the range (float32), taken
into the slab, values within 1e-4 (relative) of 0 or of W, H/2, D snapped onto
them, and the box test 0 <= x <= W, -H/2 <= y <= H/2, 0 <= z <= D.
The first line written is "ready ..." or "unavailable ...".
"""
import sys
import time

try:
    import numpy as np
except ImportError as error:  # the bench then runs without the peer
    print("unavailable", error, flush=True)
    sys.exit(0)


def snap(v, limit):
    """Values within 1e-4 (relative) of 0 or of the limit onto it, as the cut does."""
    limit = np.float32(limit)
    ratio = v / limit
    v = np.where(np.abs(ratio) < np.float32(1e-4), np.float32(0), v)
    return np.where(np.abs(ratio - np.float32(1)) < np.float32(1e-4), limit, v)


def cut(values):
    W, H, D = values[0:3]
    lo = [int(v) for v in values[3:6]]
    hi = [int(v) for v in values[6:9]]
    F = np.array(values[9:18], dtype=np.float32).reshape(3, 3)
    t = np.array(values[18:21], dtype=np.float32)
    atoms = np.array(values[21:], dtype=np.float32).reshape(-1, 3)
    start = time.perf_counter()
    axes = [np.arange(lo[k], hi[k] + 1, dtype=np.float32) for k in range(3)]
    grid = np.stack(np.meshgrid(*axes, indexing="ij"), axis=-1).reshape(-1, 1, 3)
    f = (grid + atoms[None, :, :]).reshape(-1, 3)
    s = f @ F.T + t
    x = snap(s[:, 0], W)
    y = snap(s[:, 1], H / 2)
    z = snap(s[:, 2], D)
    inside = (x >= 0) & (x <= W) & (y >= -H / 2) & (y <= H / 2) & (z >= 0) & (z <= D)
    kept = s[inside]
    elapsed = time.perf_counter() - start
    return elapsed, len(kept)


print("ready numpy", np.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    try:
        seconds, count = cut([float(w) for w in words[1:]])
    except (IndexError, ValueError) as error:
        print("error", error, flush=True)
        continue
    print(repr(seconds), count, flush=True)
