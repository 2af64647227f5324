#!/usr/bin/env python3
"""The scipy/numpy side of bench_numeric.

bench_numeric starts this script once and sends it one request per line; the
script runs the operation once and answers with the seconds it took, so the two
sides are timed alternately in one run. Requests:

  fft2c N   scipy.fft.fft2 of an N x N complex64 array (workers=1)
  fft2r N   scipy.fft.fft2 of an N x N float32 array (workers=1)
  rfft2 N   scipy.fft.rfft2 of an N x N float32 array (workers=1): the half spectrum
  add N     c = np.add(a, b) on N x N float32 arrays
  iadd N    np.add(a, b, out=a)
  quit

Only the call is timed; a result is released after the clock stops, as the C++
side releases its own. The first line written is "ready ..." or "unavailable ...".
Run it alone to time one request by hand: echo "fft2c 1024" | python3 numeric_peer.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, scipy, _ = need("numpy", "scipy", "scipy.fft")

rng = np.random.default_rng(1234)
arrays = {}


def array(kind, n):
    key = (kind, n)
    if key not in arrays:
        if kind == "complex":
            values = rng.uniform(-1, 1, (n, n)) + 1j * rng.uniform(-1, 1, (n, n))
            arrays[key] = values.astype(np.complex64)
        else:
            arrays[key] = rng.uniform(-1, 1, (n, n)).astype(np.float32)
    return arrays[key]


def fft2(kind, n):
    x = array(kind, n)
    start = time.perf_counter()
    y = scipy.fft.fft2(x, workers=1)
    elapsed = time.perf_counter() - start
    assert y.dtype == np.complex64
    del y
    return elapsed


def rfft2(n):
    x = array("real", n)
    start = time.perf_counter()
    y = scipy.fft.rfft2(x, workers=1)
    elapsed = time.perf_counter() - start
    assert y.dtype == np.complex64 and y.shape == (n, n // 2 + 1)
    del y
    return elapsed


def add(n):
    a, b = array("a", n), array("b", n)
    start = time.perf_counter()
    c = np.add(a, b)
    elapsed = time.perf_counter() - start
    del c
    return elapsed


def add_in_place(n):
    a, b = array("a", n), array("b", n)
    start = time.perf_counter()
    np.add(a, b, out=a)
    return time.perf_counter() - start


requests = {
    "fft2c": lambda n: fft2("complex", n),
    "fft2r": lambda n: fft2("real", n),
    "rfft2": rfft2,
    "add": add,
    "iadd": add_in_place,
}

serve("numpy %s scipy %s" % (np.__version__, scipy.__version__), requests)
