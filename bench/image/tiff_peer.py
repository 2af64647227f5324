#!/usr/bin/env python3
"""The tifffile side of the TIFF rows of bench_image.

Requests (one per line, answered with the seconds the call took):

  file K   tifffile.imread(path).astype(float32) of the K-th shared file in the list
           FILES (the paths come from $QUARVEL_TIFF_BENCH_DIR)
  big N    the same for the N x N float32 file "big-N.tif" the bench wrote there
  quit

The first call of each request warms the page cache and is not timed by the bench.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, tifffile = need("numpy", "tifffile")
FILES = ["tif-imagej-mm.tif", "tif-dm-i32.tif", "tif-rgb.tif", "tif-palette.tif", "tif-u16-strips.tif"]
REAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "image", "data", "real")
BIG = os.environ.get("QUARVEL_TIFF_BENCH_DIR", "/tmp")


def timed(path):
    start = time.perf_counter()
    a = tifffile.imread(path).astype(np.float32)
    elapsed = time.perf_counter() - start
    assert a.size > 0
    return elapsed


serve("tifffile " + tifffile.__version__, {
    "file": lambda k: timed(os.path.join(REAL, FILES[k])),
    "big": lambda n: timed(os.path.join(BIG, "big-%d.tif" % n)),
})
