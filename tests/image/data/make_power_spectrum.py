#!/usr/bin/env python3
"""Writes the reference power spectrum the image tests compare TImage::PS with.

The input is a 256 x 200 (width x height) image whose pixels come from the same
32-bit linear congruential sequence the test makes (s = s * 1664525 + 1013904223,
value = ((s >> 8) & 0xFFFF) / 65536, row by row from s = 20261214). The output is
|fftshift(fft2(image))|^2 computed by numpy in double precision, stored row by row
as little-endian float32 in ps_256x200.f32 beside this script.

Run: python3 tests/image/data/make_power_spectrum.py
"""
import os

import numpy as np

WIDTH, HEIGHT, SEED = 256, 200, 20261214


def pixels():
    s = SEED
    values = np.empty(WIDTH * HEIGHT, dtype=np.float64)
    for i in range(values.size):
        s = (s * 1664525 + 1013904223) & 0xFFFFFFFF
        values[i] = ((s >> 8) & 0xFFFF) / 65536.0
    return values.reshape(HEIGHT, WIDTH)


def main():
    spectrum = np.abs(np.fft.fftshift(np.fft.fft2(pixels()))) ** 2
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ps_256x200.f32")
    spectrum.astype("<f4").tofile(out)


if __name__ == "__main__":
    main()
