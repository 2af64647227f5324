#!/usr/bin/env python3
"""The scikit-image side of bench_imagewindow's line-trace rows.

bench_imagewindow starts this script once and sends it one request per line;
the script runs the operation once and answers with the seconds it took:

  profile W   skimage.measure.profile_line(order=0, linewidth=W) on a 4096 x 4096
              float32 image along the bench's 4096-sample diagonal, from
              (100, 100) towards (2996, 2996): the line whose 4096 samples lie one
              pixel apart, as the line trace samples it
  quit

The image is made before the clock starts. The first line written is
"ready ..." or "unavailable ...".
"""
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import Images, need, serve  # noqa: E402

np, skimage, measure = need("numpy", "skimage", "skimage.measure")

SIDE = 4096
SAMPLES = 4096
START = 100.0
images = Images(np)


def profile(linewidth):
    image = images.get(SIDE)
    step = (SAMPLES - 1) / math.sqrt(2.0)  # the last sample, one pixel apart along the diagonal
    src = (START, START)
    dst = (START + step, START + step)
    t = time.perf_counter()
    p = measure.profile_line(image, src, dst, linewidth=linewidth, order=0)
    seconds = time.perf_counter() - t
    assert len(p) == SAMPLES, len(p)
    return seconds


serve("skimage %s" % skimage.__version__, {"profile": profile})
