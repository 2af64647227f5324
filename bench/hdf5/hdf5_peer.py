#!/usr/bin/env python3
"""The h5py + numpy side of bench_hdf5.

bench_hdf5 writes its two files into $QUARVEL_HDF5_BENCH_DIR, starts this
script once and sends it one request per line; the script runs the operation
once and answers with the seconds it took. Requests:

  volume N   h5py reads vol.h5 "vol" ([1024][1024][64] uint16) whole and numpy
             turns it into x-fastest float32 (shape (64, 1024, 1024), C order)
  plane K    h5py reads planes.h5 "planes" ([4096][4096][8] uint16) at [:, :, K]
             and numpy turns it into x-fastest float32 (shape (4096, 4096))
  quit

The first line written is "ready ..." or "unavailable ...".
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, h5py = need("numpy", "h5py")
folder = os.environ.get("QUARVEL_HDF5_BENCH_DIR", ".")
files = {}


def dataset(name):
    if name not in files:
        files[name] = h5py.File(os.path.join(folder, name + ".h5"), "r")
    return files[name][name]


def timed(call):
    start = time.perf_counter()
    result = call()
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def volume(_):
    d = dataset("vol")
    return timed(lambda: np.ascontiguousarray(d[:, :, :].transpose(2, 1, 0), dtype=np.float32))


def plane(k):
    d = dataset("planes")
    return timed(lambda: np.ascontiguousarray(d[:, :, k % 8].T, dtype=np.float32))


serve("numpy %s h5py %s HDF5 %s" % (np.__version__, h5py.__version__, h5py.version.hdf5_version),
      {"volume": volume, "plane": plane})
