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
  check N   compares the bench's transform of the N x N real input, left in
            $QUARVEL_NUMERIC_CHECK_DIR/spectrum-N.c64 (complex64, N rows of N or of
            N/2 + 1 elements), with fft2 or rfft2 of the same input: answers 0 and
            the number of elements that differ
  quit

The transform inputs are the bench's own values (LcgValues of BenchSupport.h,
made here by the same recurrence), so both sides transform the same numbers.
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

arrays = {}


def lcg_values(count, seed=1234567):
    """LcgValues(count, seed): s <- 1664525 s + 1013904223 (mod 2^32), each value
    ((s >> 8) & 0xFFFF) / 32768 - 1. The states are made by doubling: the states
    so far, advanced by their own number of steps, are the next ones."""
    mask = 0xFFFFFFFF
    a, c = 1664525, 1013904223
    states = np.array([(a * seed + c) & mask], dtype=np.uint32)
    jump_a, jump_c = a, c  # one step; then as many steps as there are states
    while states.size < count:
        states = np.concatenate([states, states * np.uint32(jump_a) + np.uint32(jump_c)])
        jump_a, jump_c = (jump_a * jump_a) & mask, (jump_a * jump_c + jump_c) & mask
    states = states[:count]
    return ((states >> 8) & 0xFFFF).astype(np.float32) / np.float32(32768.0) - np.float32(1.0)


def array(kind, n):
    key = (kind, n)
    if key not in arrays:
        if kind == "complex":
            arrays[key] = lcg_values(2 * n * n).view(np.complex64).reshape(n, n)
        elif kind == "real":
            arrays[key] = lcg_values(n * n).reshape(n, n)
        else:
            arrays[key] = np.random.default_rng(1234).uniform(-1, 1, (n, n)).astype(np.float32)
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


def check(n):
    """0 and the number of elements of the bench's spectrum that differ from scipy's
    by more than 1e-5 of the input's 2-norm, several times the rounding error of an
    element of a single-precision transform; -1 when there is no file."""
    path = os.path.join(os.environ.get("QUARVEL_NUMERIC_CHECK_DIR", ""), "spectrum-%d.c64" % n)
    try:
        ours = np.fromfile(path, dtype=np.complex64)
    except OSError:
        return 0.0, -1
    x = array("real", n)
    if ours.size == n * n:
        theirs = scipy.fft.fft2(x, workers=1)
    elif ours.size == n * (n // 2 + 1):
        theirs = scipy.fft.rfft2(x, workers=1)
    else:
        return 0.0, -1
    tolerance = 1e-5 * float(np.linalg.norm(x.astype(np.float64)))
    differ = np.abs(ours.reshape(theirs.shape).astype(np.complex128) - theirs) > tolerance
    return 0.0, int(np.count_nonzero(differ))


requests = {
    "fft2c": lambda n: fft2("complex", n),
    "fft2r": lambda n: fft2("real", n),
    "rfft2": rfft2,
    "add": add,
    "iadd": add_in_place,
    "check": check,
}

serve("numpy %s scipy %s" % (np.__version__, scipy.__version__), requests)
