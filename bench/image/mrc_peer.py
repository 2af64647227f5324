#!/usr/bin/env python3
"""The mrcfile side of the MRC reading benchmark (bench_image).

Requests: "mrc N" reads the N x N float32 file the bench wrote (path pattern in
$QUARVEL_BENCH_MRC, "%d" standing for N) with mrcfile.read into a float32
array; "quit". Only the read is timed. The first line written is "ready ..."
or "unavailable ...".
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, mrcfile = need("numpy", "mrcfile")
pattern = os.environ.get("QUARVEL_BENCH_MRC", "/tmp/quarvel-bench-%d.mrc")


def read(n):
    start = time.perf_counter()
    data = mrcfile.read(pattern % n).astype(np.float32, copy=False)
    elapsed = time.perf_counter() - start
    assert data.shape[-1] == n
    del data
    return elapsed


serve(f"mrcfile {mrcfile.__version__}", {"mrc": read})
