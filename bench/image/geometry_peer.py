#!/usr/bin/env python3
"""The scipy side of the image geometry benchmarks (bench_image).

Started once by the bench and sent one request per line; it runs the operation once
and answers with the seconds it took, so both sides are timed alternately. Requests:

  rotate30 N   scipy.ndimage.rotate of an N x N float32 image by 30 degrees
               (order 1, mode "wrap", reshape to the turned size)
  quit

Only the call is timed. The first line written is "ready ..." or "unavailable ...".
Run it alone to time one request by hand: echo "rotate30 1024" | python3 geometry_peer.py
"""
import sys
import time

try:
    import numpy as np
    import scipy
    import scipy.ndimage
except ImportError as error:  # the bench then runs without the peer
    print("unavailable", error, flush=True)
    sys.exit(0)

rng = np.random.default_rng(1234)
images = {}


def image(n):
    if n not in images:
        images[n] = rng.uniform(-1, 1, (n, n)).astype(np.float32)
    return images[n]


def rotate30(n):
    x = image(n)
    start = time.perf_counter()
    y = scipy.ndimage.rotate(x, 30.0, order=1, mode="wrap", reshape=True)
    elapsed = time.perf_counter() - start
    assert y.dtype == np.float32
    del y
    return elapsed


requests = {"rotate30": rotate30}

print("ready numpy", np.__version__, "scipy", scipy.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    try:
        seconds = requests[words[0]](int(words[1]))
    except (KeyError, IndexError, ValueError) as error:
        print("error", error, flush=True)
        continue
    print(repr(seconds), flush=True)
