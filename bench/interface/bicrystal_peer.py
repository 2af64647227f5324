#!/usr/bin/env python3
"""The numpy/scipy side of bench_interface's bicrystal rows.

bench_interface starts this script once and sends it one request per line; the
script runs the operation once and answers "seconds count". Requests:

  cut L        the Cu/Cu bicrystal of an L x L area along [001], one repeat deep,
               as TInterface builds it: the fractional grid of each grain's cell
               range, positions through the cell matrix, the box test of the
               grain's half, the depth flip; then B's atoms nearer than 1.5 A to
               one of A are dropped with a cKDTree over A
  pairs L d    cKDTree of that bicrystal's atoms and all pairs nearer than d
  quit

count is the number of atoms kept (cut) or of pairs found (pairs). Inputs are made
before the clock starts. The first line written is "ready ..." or "unavailable ...".
"""
import sys
import time

try:
    import numpy as np
    from scipy.spatial import cKDTree
except ImportError as error:  # the bench then runs without the peer
    print("unavailable", error, flush=True)
    sys.exit(0)

A = 3.615
CELL = np.array([[0, 0, 0], [0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]], dtype=np.float64)


def grain(L, top):
    W = H = np.float32(L)
    depth = np.float32(A)
    y0, y1 = (0.0, H / 2) if top else (-H / 2, 0.0)
    lo = np.trunc(np.array([0, y0, 0]) / A - 1).astype(int)
    hi = np.trunc(np.array([W, y1, depth]) / A + 1).astype(int)
    i, j, k = np.meshgrid(np.arange(lo[0], hi[0] + 1), np.arange(lo[1], hi[1] + 1),
                          np.arange(lo[2], hi[2] + 1), indexing="ij")
    origins = np.stack([i.ravel(), j.ravel(), k.ravel()], axis=1).astype(np.float64)
    f = (origins[:, None, :] + CELL[None, :, :]).reshape(-1, 3)
    p = (f * A).astype(np.float32)
    keep = ((p[:, 0] >= 0) & (p[:, 0] <= W) & (p[:, 1] >= y0) & (p[:, 1] <= y1)
            & (p[:, 2] >= 0) & (p[:, 2] < depth))
    p = p[keep]
    p[:, 2] = depth - p[:, 2]
    return p


def bicrystal(L):
    a = grain(L, True)
    b = grain(L, False)
    d, _ = cKDTree(a).query(b, k=1, distance_upper_bound=1.5)
    b = b[~(d < 1.5)]
    return np.concatenate([a, b])


def main():
    print("ready numpy", np.__version__, flush=True)
    points = {}
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        if words[0] == "cut":
            L = float(words[1])
            start = time.perf_counter()
            p = bicrystal(L)
            elapsed = time.perf_counter() - start
            points[L] = p
            print(elapsed, len(p), flush=True)
        elif words[0] == "pairs":
            L, d = float(words[1]), float(words[2])
            if L not in points:
                points[L] = bicrystal(L)
            p = points[L].astype(np.float64)
            start = time.perf_counter()
            pairs = cKDTree(p).query_pairs(d, output_type="ndarray")
            elapsed = time.perf_counter() - start
            print(elapsed, len(pairs), flush=True)
        else:
            print(-1, 0, flush=True)


if __name__ == "__main__":
    main()
