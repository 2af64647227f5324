#!/usr/bin/env python3
"""The HyperSpy side of the DM3 and SER reading benchmarks (bench_image).

Started once by the bench and sent one request per line; it loads one of the shared
files and answers with the seconds it took. Requests:

  load K   hs.load of file K of FILES (tests/image/data/real), its data touched
  quit

The file list must match Dm3SerBench.cpp. Only the load is timed.
Run it alone to time one request by hand: echo "load 0" | python3 dm3ser_peer.py
"""
import os
import sys
import time
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

warnings.filterwarnings("ignore")
np, hs = need("numpy", "hyperspy.api")
import logging  # noqa: E402

logging.disable(logging.WARNING)

REAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "image", "data", "real")
FILES = ["dm3-2d-f32.dm3", "dm3-3d-u8.dm3", "dm3-eels.dm3", "dm3-diffraction.dm3", "dm3-um-unit.dm3",
         "dm3-2d-rgb.dm3", "ser-v210-f32.ser", "ser-v220-i32.ser", "ser-v210-spectrum.ser", "ser-v210-stack.ser"]


def load(k):
    path = os.path.join(REAL, FILES[k])
    start = time.perf_counter()
    s = hs.load(path)
    np.ascontiguousarray(s.data).view(np.uint8).sum()  # every byte really read
    return time.perf_counter() - start


serve(f"hyperspy {getattr(hs, '__version__', '')}", {"load": load})
