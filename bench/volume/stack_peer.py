#!/usr/bin/env python3
"""The numpy/scipy/mrcfile side of the image stack benchmarks (bench_volume).

Requests ("name N", N the number of sections):
  read N    mrcfile.read of the N x 1024 x 1024 float32 stack the bench wrote
            (path pattern in $QUARVEL_BENCH_STACK, "%d" standing for N)
  write N   mrcfile writing an N x 1024 x 1024 float32 array to a new file
  readvol N mrcfile.read of the N^3 float32 volume the bench wrote (path pattern in
            $QUARVEL_BENCH_VOLUME)
  writevol N  mrcfile writing an N^3 float32 array to a new file
  fft N     scipy.fft.fft2 over the last two axes of N x 512 x 512 float32,
            8 workers
  quit
Only the call is timed. The first line written is "ready ..." or "unavailable ...".
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need, serve  # noqa: E402

np, mrcfile, scipy_fft = need("numpy", "mrcfile", "scipy.fft")
pattern = os.environ.get("QUARVEL_BENCH_STACK", "/tmp/quarvel-bench-stack-%d.mrc")
volume_pattern = os.environ.get("QUARVEL_BENCH_VOLUME", "/tmp/quarvel-bench-volume-%d.mrc")
out = os.environ.get("QUARVEL_BENCH_STACK_OUT", "/tmp/quarvel-bench-stack-peer-out.mrc")
rng = np.random.default_rng(1234)
cache = {}


def stack(key, n, side):
    if (key, n) not in cache:
        cache[(key, n)] = rng.uniform(-1.0, 1.0, (n, side, side)).astype(np.float32)
    return cache[(key, n)]


def read(n):
    start = time.perf_counter()
    data = mrcfile.read(pattern % n).astype(np.float32, copy=False)
    elapsed = time.perf_counter() - start
    assert data.shape == (n, 1024, 1024)
    del data
    return elapsed


def write(n):
    data = stack("write", n, 1024)
    start = time.perf_counter()
    with mrcfile.new(out, overwrite=True) as m:
        m.set_data(data)
    elapsed = time.perf_counter() - start
    os.remove(out)
    return elapsed


def read_volume(n):
    start = time.perf_counter()
    data = mrcfile.read(volume_pattern % n).astype(np.float32, copy=False)
    elapsed = time.perf_counter() - start
    assert data.shape == (n, n, n)
    del data
    return elapsed


def write_volume(n):
    data = stack("writevol", n, n)
    start = time.perf_counter()
    with mrcfile.new(out, overwrite=True) as m:
        m.set_data(data)
    elapsed = time.perf_counter() - start
    os.remove(out)
    return elapsed


def fft(n):
    data = stack("fft", n, 512)
    start = time.perf_counter()
    result = scipy_fft.fft2(data, axes=(1, 2), workers=8)
    elapsed = time.perf_counter() - start
    del result
    return elapsed


serve(f"mrcfile {mrcfile.__version__}", {"read": read, "write": write, "readvol": read_volume, "writevol": write_volume, "fft": fft})
