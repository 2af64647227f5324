#!/usr/bin/env python3
"""The scipy side of bench_image's Fourier rows (bench/image/FourierBench.cpp).

bench_image starts this script once and sends it one request per line; the script
runs the operation once and answers with the seconds it took, so the two sides are
timed alternately in one run. Requests (N x N float32 images, one worker):

  ps N          abs(fftshift(fft2(a)))**2, the centred power spectrum
  correlate N   fftshift(irfft2(conj(rfft2(a)) * rfft2(b)) / (|a| |b|)), the
                normalised cross-correlation with the zero lag in the middle
  quit

Only the call is timed; a result is released after the clock stops. The first line
written is "ready ..." or "unavailable ...".
Run it alone to time one request by hand: echo "ps 1024" | python3 fourier_peer.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import Images, need, serve  # noqa: E402

np, scipy, _ = need("numpy", "scipy", "scipy.fft")
images = Images(np, 0.0, 1.0)


def ps(n):
    a = images.get(n, "a")
    start = time.perf_counter()
    p = np.abs(scipy.fft.fftshift(scipy.fft.fft2(a, workers=1))) ** 2
    elapsed = time.perf_counter() - start
    assert p.dtype == np.float32
    del p
    return elapsed


def correlate(n):
    a, b = images.get(n, "a"), images.get(n, "b")
    start = time.perf_counter()
    scale = np.float32(1.0 / (np.linalg.norm(a) * np.linalg.norm(b)))
    fa = scipy.fft.rfft2(a, workers=1)
    fb = scipy.fft.rfft2(b, workers=1)
    fb *= np.conj(fa)
    fb *= scale
    r = scipy.fft.fftshift(scipy.fft.irfft2(fb, s=a.shape, workers=1))
    elapsed = time.perf_counter() - start
    assert r.dtype == np.float32
    del r, fa, fb
    return elapsed


serve(f"numpy {np.__version__} scipy {scipy.__version__}", {"ps": ps, "correlate": correlate})
