#!/usr/bin/python3
"""Writes the MRC fixtures of the MRC reader's tests with mrcfile: a 5 x 3 image
in modes 0, 1, 2, 4 and 6, each little- and big-endian, plus a 4 x 3 x 2 stack
and an image with a 512-byte extended header. The values follow value(i) below,
which the tests compute again: value(i) = (i * 37) % 251 - 100 (modes 0 and 1
add nothing; mode 6 adds 200 so all are positive); complex: value(i) + i/4 i."""
import os
import mrcfile
import numpy as np

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "mrc")
os.makedirs(here, exist_ok=True)
W, H = 5, 3


def values(n, offset=0):
    i = np.arange(n)
    return (i * 37) % 251 - 100 + offset


dtypes = {0: "i1", 1: "i2", 2: "f4", 4: "c8", 6: "u2"}
for mode, code in dtypes.items():
    for order, mark in (("le", "<"), ("be", ">")):
        n = W * H
        if mode == 0:
            data = np.clip(values(n), -128, 127)
        elif mode == 6:
            data = values(n, 200)
        elif mode == 4:
            data = values(n) + 1j * (np.arange(n) / 4.0)
        else:
            data = values(n) * (1.5 if mode == 2 else 1)
        data = data.astype(mark + code).reshape(H, W)
        path = os.path.join(here, f"mode{mode}-{order}.mrc")
        with mrcfile.new(path, overwrite=True) as m:
            m.set_data(data)
            m.voxel_size = (2.0, 3.0, 1.0)
        assert mrcfile.validate(path, print_file=open(os.devnull, "w"))

with mrcfile.new(os.path.join(here, "stack.mrc"), overwrite=True) as m:
    m.set_data(np.arange(24, dtype="<f4").reshape(2, 3, 4))

with mrcfile.new(os.path.join(here, "extended.mrc"), overwrite=True) as m:
    m.set_data(values(W * H).astype("<f4").reshape(H, W))
    m.set_extended_header(np.zeros(512, dtype="V1"))

# An EBN file (no magic: 2 unused bytes, int32 width, height, data offset, then
# uint16 pixels), the seed of the EBN reader's fuzzing.
import struct
ebn = os.path.join(os.path.dirname(here), "ebn")
os.makedirs(ebn, exist_ok=True)
w, h = 6, 4
with open(os.path.join(ebn, "small.ebn"), "wb") as f:
    f.write(struct.pack("<2xiii", w, h, 14))
    f.write(b"".join(struct.pack("<H", (i * 997) % 65536) for i in range(w * h)))

# Both sides the least 32-bit number: twice their product overflows even 64
# bits, which the reader must not work out before it refuses the sides.
with open(os.path.join(ebn, "least-sides.ebn"), "wb") as f:
    f.write(struct.pack("<2xiii", -2**31, -2**31, 14))
    f.write(b"\0" * 8)
