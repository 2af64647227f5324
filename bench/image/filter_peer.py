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
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import Images, need, serve  # noqa: E402

np, scipy, _, _ = need("numpy", "scipy", "scipy.fft", "scipy.ndimage")
images = Images(np, 0.0, 1.0)
weights = {}



def gaussian(n, s=0.1):
    if n not in weights:
        fy = scipy.fft.fftfreq(n)[:, None]
        fx = scipy.fft.rfftfreq(n)[None, :]
        weights[n] = np.exp(-(fx * fx + fy * fy) / (s * s)).astype(np.float32)
    return weights[n]


def gauss(n):
    a, g = images.get(n), gaussian(n)
    start = time.perf_counter()
    b = scipy.fft.irfft2(scipy.fft.rfft2(a, workers=1) * g, s=a.shape, workers=1)
    elapsed = time.perf_counter() - start
    assert b.dtype == np.float32
    return elapsed


def sobel(n):
    a = images.get(n)
    start = time.perf_counter()
    b = np.hypot(scipy.ndimage.sobel(a, 0, mode="wrap"), scipy.ndimage.sobel(a, 1, mode="wrap"))
    elapsed = time.perf_counter() - start
    assert b.dtype == np.float32
    return elapsed


def sobel1(n):
    a = images.get(n)
    start = time.perf_counter()
    scipy.ndimage.sobel(a, 1, mode="wrap")
    return time.perf_counter() - start


serve(f"numpy {np.__version__} scipy {scipy.__version__}", {"gauss": gauss, "sobel": sobel, "sobel1": sobel1})
