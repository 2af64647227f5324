#!/usr/bin/env python3
"""The peer of bench_picture_roads: numpy, scipy and tifffile doing what the
program does between a command and its picture, single-threaded.

Requests (one per line, answered with the seconds the call took):

  fft N      the N x N 16-bit image of the bench (same values) to float32, scipy's
             fft2, log of the modulus squared, and the grey map to 8 bits
  fftfile PATH  the same for the image of the 16-bit file, which is read first
             (not timed): as the first request of a new peer, the first
             transform of a user who has just opened the file
  tiff PATH  tifffile.imread of the 16-bit file, to float32, and the grey map
  quit

The grey map is the one of greymap_peer.py: min and max, scaled, rounded, clipped
and looked up in a 256-entry table.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

np, fft, tifffile = need("numpy", "scipy.fft", "tifffile")
lut = np.arange(256, dtype=np.uint8)
images = {}


def image16(n):
    """The bench's values: (x * 7 + y * 13 + (x * y) % 251) mod 65536 as uint16."""
    if n not in images:
        y, x = np.mgrid[0:n, 0:n].astype(np.int64)
        images[n] = ((x * 7 + y * 13 + (x * y) % 251) % 65536).astype(np.uint16)
    return images[n]


def greymap(x):
    lo, hi = x.min(), x.max()
    index = np.clip(np.rint((x - lo) * np.float32(255.0 / (hi - lo))), 0, 255).astype(np.uint8)
    return lut[index]


def fft_picture(n):
    return fft_of(image16(n))


def fft_of(x):
    start = time.perf_counter()
    f = fft.fft2(x.astype(np.float32), workers=1)
    power = f.real * f.real + f.imag * f.imag
    picture = greymap(np.log(power + np.float32(1e-30)))
    elapsed = time.perf_counter() - start
    assert picture.dtype == np.uint8
    return elapsed


def tiff_picture(path):
    start = time.perf_counter()
    picture = greymap(tifffile.imread(path).astype(np.float32))
    elapsed = time.perf_counter() - start
    assert picture.size > 0
    return elapsed


print("ready numpy", np.__version__, "tifffile", tifffile.__version__, flush=True)
for line in sys.stdin:
    words = line.split(None, 1)
    if not words or words[0] == "quit":
        break
    if words[0] == "fft":
        print(repr(fft_picture(int(words[1]))), flush=True)
    elif words[0] == "fftfile":
        print(repr(fft_of(tifffile.imread(words[1].strip()))), flush=True)
    elif words[0] == "tiff":
        print(repr(tiff_picture(words[1].strip())), flush=True)
    else:
        print("error unknown request", flush=True)
