#!/usr/bin/python3
"""Writes TIFF and MRC files the readers must refuse or mend, for the reader tests
and as fuzz seeds: a BigTIFF (tifffile), a float TIFF calibrated in pixels per
centimetre by tifffile, and an MRC file whose cell is not a number.
Run: /usr/bin/python3 tests/image/data/make_hostile_seeds.py"""
import os
import struct

import numpy as np
import tifffile

HERE = os.path.dirname(os.path.abspath(__file__))

data = np.arange(12, dtype=np.float32).reshape(3, 4)
tifffile.imwrite(os.path.join(HERE, "tiff", "bigtiff-le.tif"), data, bigtiff=True)
# 2e8 and 4e8 pixels per cm: 0.05 nm by 0.025 nm.
tifffile.imwrite(os.path.join(HERE, "tiff", "float-cm-resolution.tif"), data,
                 resolution=(2e8, 4e8), resolutionunit="CENTIMETER")

with open(os.path.join(HERE, "mrc", "mode2-le.mrc"), "rb") as f:
    mrc = bytearray(f.read())
mrc[40:44] = struct.pack("<f", float("nan"))
with open(os.path.join(HERE, "mrc", "nan-cell.mrc"), "wb") as f:
    f.write(mrc)
