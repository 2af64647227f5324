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
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import Images, need, serve  # noqa: E402

(np,) = need("numpy")
images = Images(np)
lut = np.arange(256, dtype=np.uint8)


def greymap(n):
    x = images.get(n)
    start = time.perf_counter()
    lo, hi = x.min(), x.max()
    index = np.clip(np.rint((x - lo) * np.float32(255.0 / (hi - lo))), 0, 255).astype(np.uint8)
    y = lut[index]
    elapsed = time.perf_counter() - start
    assert y.dtype == np.uint8
    del y, index
    return elapsed


serve(f"numpy {np.__version__}", {"greymap": greymap})
