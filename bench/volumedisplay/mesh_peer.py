#!/usr/bin/env python3
"""The scikit-image side of bench_volumedisplay.

bench_volumedisplay starts this script once and sends it one request per line;
the script runs the operation once and answers with the seconds it took.
Requests (N: cells per axis of the unit cube, N + 1 samples per axis):

  sphere N   skimage.measure.marching_cubes (Lewiner) of |p - (1/2, 1/2, 1/2)| / 0.4
             sampled at i / N as float32, level 1, spacing 1 / N
  quit

Only the call is timed. Run it alone to time one request by hand:
echo "sphere 256" | /usr/bin/python3 mesh_peer.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, skimage, measure = need("numpy", "skimage", "skimage.measure")

fields = {}


def field(n):
    if n not in fields:
        g = np.arange(n + 1) / n
        x, y, z = np.meshgrid(g, g, g, indexing="ij")
        fields[n] = (np.sqrt((x - .5) ** 2 + (y - .5) ** 2 + (z - .5) ** 2) / 0.4).astype(np.float32)
    return fields[n]


def sphere(n):
    v = field(n)
    start = time.perf_counter()
    result = measure.marching_cubes(v, 1.0, spacing=(1.0 / n,) * 3, method="lewiner")
    elapsed = time.perf_counter() - start
    del result
    return elapsed


serve("numpy %s scikit-image %s" % (np.__version__, skimage.__version__), {"sphere": sphere})
