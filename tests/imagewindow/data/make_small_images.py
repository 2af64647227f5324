#!/usr/bin/python3
"""Writes the small files the image-window opening tests read: a 2 x 2 DM3
image calibrated in nm and a 20 x 12 x 4 float MRC volume (header taken from
the little-endian mode-2 file of the image tests). Deterministic."""
import importlib.util
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGE_DATA = os.path.join(HERE, "..", "..", "image", "data")

spec = importlib.util.spec_from_file_location("dm3seeds", os.path.join(IMAGE_DATA, "make_dm3_ser_seeds.py"))
dm3seeds = importlib.util.module_from_spec(spec)
spec.loader.exec_module(dm3seeds)


def write_dm3_2x2(path):
    # float pixels 0, 10, 20, 30: four different greys
    image = dm3seeds.image(2, 6, [2, 2], dm3seeds.floats([0.0, 10.0, 20.0, 30.0]), 0.5, 0.0, "nm")
    with open(path, "wb") as f:
        f.write(dm3seeds.dm3([image]))


def write_mrc(path, nx, ny, nz):
    header = bytearray(open(os.path.join(IMAGE_DATA, "mrc", "mode2-le.mrc"), "rb").read(1024))
    struct.pack_into("<4i", header, 0, nx, ny, nz, 2)
    struct.pack_into("<3i", header, 28, nx, ny, nz)           # sampling
    struct.pack_into("<3f", header, 40, nx * 1.0, ny * 1.0, nz * 1.0)  # cell in A
    values = [float((x * 7 + y * 13 + z * 29) % 64) for z in range(nz) for y in range(ny) for x in range(nx)]
    struct.pack_into("<3f", header, 76, min(values), max(values), sum(values) / len(values))
    struct.pack_into("<i", header, 92, 0)  # no extended header
    with open(path, "wb") as f:
        f.write(bytes(header))
        f.write(struct.pack("<%df" % len(values), *values))


if __name__ == "__main__":
    write_dm3_2x2(os.path.join(HERE, "dm3-2x2.dm3"))
    write_mrc(os.path.join(HERE, "mrc-20x12x4.mrc"), 20, 12, 4)
