#!/usr/bin/env python3
"""The scipy side of bench_volume.

bench_volume starts this script once and sends it one request per line; the
script runs the operation once and answers with the seconds it took, so the two
sides are timed alternately in one run. Requests (N: the edge of an N^3 float32
volume of uniform values in [-1, 1)):

  fftn N     scipy.fft.fftn of the volume (workers=1), complex64 out
  rotate N   scipy.ndimage.rotate(volume, 30, axes=(0, 1), reshape=True, order=1):
             the (z, y) plane turned by 30 degrees, as a turn about x
  quit

Only the call is timed; the result is released after the clock stops. The first
line written is "ready ..." or "unavailable ...". Run it alone to time one request
by hand: echo "fftn 256" | /usr/bin/python3 volume_peer.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, scipy, scipy_fft, ndimage = need("numpy", "scipy", "scipy.fft", "scipy.ndimage")

rng = np.random.default_rng(1234)
volumes = {}


def volume(n):
    if n not in volumes:
        volumes[n] = rng.uniform(-1, 1, (n, n, n)).astype(np.float32)
    return volumes[n]


def timed(call):
    start = time.perf_counter()
    result = call()
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def fftn(n):
    x = volume(n)
    return timed(lambda: scipy_fft.fftn(x, workers=1))


def rotate(n):
    x = volume(n)
    return timed(lambda: ndimage.rotate(x, 30, axes=(0, 1), reshape=True, order=1))


serve("numpy %s scipy %s" % (np.__version__, scipy.__version__), {"fftn": fftn, "rotate": rotate})
