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
import sys
import time

try:
    import numpy as np
    import scipy
    import scipy.fft
except ImportError as error:  # the bench then runs without the peer
    print("unavailable", error, flush=True)
    sys.exit(0)

rng = np.random.default_rng(1234)
images = {}


def image(key, n):
    if (key, n) not in images:
        images[(key, n)] = rng.uniform(0, 1, (n, n)).astype(np.float32)
    return images[(key, n)]


def ps(n):
    a = image("a", n)
    start = time.perf_counter()
    p = np.abs(scipy.fft.fftshift(scipy.fft.fft2(a, workers=1))) ** 2
    elapsed = time.perf_counter() - start
    assert p.dtype == np.float32
    del p
    return elapsed


def correlate(n):
    a, b = image("a", n), image("b", n)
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


def main():
    print("ready numpy", np.__version__, "scipy", scipy.__version__, flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        try:
            n = int(words[1])
            seconds = {"ps": ps, "correlate": correlate}[words[0]](n)
        except (KeyError, IndexError, ValueError):
            seconds = -1.0
        print(f"{seconds:.9f}", flush=True)


if __name__ == "__main__":
    main()
