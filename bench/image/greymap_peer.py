#!/usr/bin/env python3
"""The numpy side of the grey-mapping benchmarks (bench_image).

Started once by the bench and sent one request per line; it runs the operation once
and answers with the seconds it took, so both sides are timed alternately. Requests:

  greymap N   an N x N float32 image to 8-bit grey levels through a 256-entry
              lookup table: min and max, (v - min) * 255 / (max - min) rounded
              and clipped to 0..255, then the table looked up
  quit

Only the call is timed. The first line written is "ready ..." or "unavailable ...".
Run it alone to time one request by hand: echo "greymap 1024" | python3 greymap_peer.py
"""
import sys
import time

try:
    import numpy as np
except ImportError as error:  # the bench then runs without the peer
    print("unavailable", error, flush=True)
    sys.exit(0)

rng = np.random.default_rng(1234)
images = {}
lut = np.arange(256, dtype=np.uint8)


def image(n):
    if n not in images:
        images[n] = rng.uniform(-1, 1, (n, n)).astype(np.float32)
    return images[n]


def greymap(n):
    x = image(n)
    start = time.perf_counter()
    lo, hi = x.min(), x.max()
    index = np.clip(np.rint((x - lo) * np.float32(255.0 / (hi - lo))), 0, 255).astype(np.uint8)
    y = lut[index]
    elapsed = time.perf_counter() - start
    assert y.dtype == np.uint8
    del y, index
    return elapsed


print("ready numpy", np.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    if words[0] == "greymap" and len(words) == 2:
        print(greymap(int(words[1])), flush=True)
    else:
        print("unknown", flush=True)
