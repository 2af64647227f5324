#!/usr/bin/env python3
"""The scipy side of bench_crystal's bond perception row (bench/crystal/CrystalBench.cpp).

Request "pairs K": the rock-salt block of K x K x K cells (a = 5.64 A, Na at the fcc
sites, Cl half a cell off, the atoms in the order the bench makes them) in a periodic
box, a cKDTree over it and query_pairs at the bond search's cut-off, 4 A. Only the
tree and the query are timed (processor time, one thread). The answer is the seconds
and the number of pairs the bond perception weighs: those whose single-precision
distance lies between 0.2 A and the pair's limit, min(4, (r_i + r_j) x 1.45) with
r(Na) = 1.66 and r(Cl) = 1.02 A. The first line written is "ready ..." or
"unavailable ...".
Run it alone to time one request by hand: echo "pairs 22" | python3 kdtree_pairs_peer.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

np, scipy, spatial = need("numpy", "scipy", "scipy.spatial")

EDGE = 5.64
CUTOFF = 4.0 + 1e-6
blocks = {}


def block(k):
    if k not in blocks:
        f = np.array([[0, 0, 0], [0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]])
        cells = np.stack(np.meshgrid(np.arange(k), np.arange(k), np.arange(k), indexing="ij"), -1).reshape(-1, 1, 3)
        na = (cells + f).reshape(-1, 1, 3)
        atoms = np.concatenate([na, na + 0.5], axis=1).reshape(-1, 3)  # Na, Cl, Na, Cl, ...
        frac = (atoms / k) % 1.0
        z = np.tile(np.array([11, 17]), len(atoms) // 2)
        blocks[k] = (frac * (EDGE * k), z)
    return blocks[k]


def pairs(k):
    pos, z = block(k)
    box = EDGE * k
    start = time.process_time()
    tree = spatial.cKDTree(pos, boxsize=box)
    found = tree.query_pairs(CUTOFF, output_type="ndarray")
    elapsed = time.process_time() - start
    d = pos[found[:, 0]] - pos[found[:, 1]]
    d -= box * np.round(d / box)
    d = np.sqrt((d * d).sum(axis=1)).astype(np.float32)
    radius = np.where(z == 11, np.float32(1.66), np.float32(1.02)).astype(np.float32)
    limit = np.minimum(np.float32(4.0), (radius[found[:, 0]] + radius[found[:, 1]]) * np.float32(1.45))
    kept = int(np.count_nonzero((d >= np.float32(0.2)) & (d <= limit)))
    del tree, found
    return elapsed, kept


print("ready numpy", np.__version__, "scipy", scipy.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    try:
        seconds, kept = pairs(int(words[1]))
        print(repr(seconds), kept, flush=True)
    except (IndexError, ValueError) as error:
        print(-1, 0, error, flush=True)
