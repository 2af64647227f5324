#!/usr/bin/env python3
"""The scipy/numpy side of the image filter rows of bench_image.

bench_image starts this script once and sends it one request per line; the script
runs the operation once and answers with the seconds it took. Requests (N x N
float32 images, one worker):

  gauss N   scipy.fft.irfft2(scipy.fft.rfft2(a) * g): a Gaussian low pass with the
            weights g = exp(-t/s^2) over the half spectrum computed beforehand
  sobel N   hypot(ndimage.sobel(a, 0, mode="wrap"), ndimage.sobel(a, 1, mode="wrap")):
            the gradient magnitude TImage::Sobel makes
  sobel1 N  ndimage.sobel(a, 1, mode="wrap"): one direction only, for reference
  quit

Only the call is timed. The first line written is "ready ..." or "unavailable ...".
"""
import sys
import time

try:
    import numpy as np
    import scipy
    import scipy.fft
    import scipy.ndimage
except ImportError as error:  # the bench then runs without the peer
    print("unavailable", error, flush=True)
    sys.exit(0)

rng = np.random.default_rng(1234)
images = {}
weights = {}


def image(n):
    if n not in images:
        images[n] = rng.uniform(0, 1, (n, n)).astype(np.float32)
    return images[n]


def gaussian(n, s=0.1):
    if n not in weights:
        fy = scipy.fft.fftfreq(n)[:, None]
        fx = scipy.fft.rfftfreq(n)[None, :]
        weights[n] = np.exp(-(fx * fx + fy * fy) / (s * s)).astype(np.float32)
    return weights[n]


def gauss(n):
    a, g = image(n), gaussian(n)
    start = time.perf_counter()
    b = scipy.fft.irfft2(scipy.fft.rfft2(a, workers=1) * g, s=a.shape, workers=1)
    elapsed = time.perf_counter() - start
    assert b.dtype == np.float32
    return elapsed


def sobel(n):
    a = image(n)
    start = time.perf_counter()
    b = np.hypot(scipy.ndimage.sobel(a, 0, mode="wrap"), scipy.ndimage.sobel(a, 1, mode="wrap"))
    elapsed = time.perf_counter() - start
    assert b.dtype == np.float32
    return elapsed


def sobel1(n):
    a = image(n)
    start = time.perf_counter()
    scipy.ndimage.sobel(a, 1, mode="wrap")
    return time.perf_counter() - start


requests = {"gauss": gauss, "sobel": sobel, "sobel1": sobel1}

print("ready numpy", np.__version__, "scipy", scipy.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    try:
        seconds = requests[words[0]](int(words[1]))
    except (KeyError, IndexError, ValueError) as error:
        print("error", error, flush=True)
        continue
    print(repr(seconds), flush=True)
