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
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import Images, need, serve  # noqa: E402

np, scipy, _ = need("numpy", "scipy", "scipy.ndimage")
images = Images(np)


def rotate30(n):
    x = images.get(n)
    start = time.perf_counter()
    y = scipy.ndimage.rotate(x, 30.0, order=1, mode="wrap", reshape=True)
    elapsed = time.perf_counter() - start
    assert y.dtype == np.float32
    del y
    return elapsed


serve(f"numpy {np.__version__} scipy {scipy.__version__}", {"rotate30": rotate30})
