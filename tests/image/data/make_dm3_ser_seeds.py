#!/usr/bin/python3
"""Writes small DM3 and SER files into synthetic/: layouts the real files lack
(struct-valued calibrations, stacks of floats, keV spectra, complex pixels; big-endian
SER with 64-bit offsets and position tags, spectra series). They seed the fuzzers."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "synthetic")


def be(v):
    return struct.pack(">i", v)


def label(text):
    return struct.pack(">H", len(text)) + text


def group(tags):
    return b"\0\0" + be(len(tags)) + b"".join(tags)


def group_tag(name, tags):
    return b"\x14" + label(name) + group(tags)


def data_tag(name, info, value):
    return b"\x15" + label(name) + b"%%%%" + be(len(info)) + b"".join(be(w) for w in info) + value


def text_array(name, text):
    units = text.encode("utf-16-le")
    return data_tag(name, [20, 4, len(units) // 2], units)


def image(dtype, element, dims, pixels, scale=1.0, origin=0.0, units="", struct_cal=False):
    if struct_cal:  # scale and origin as one-field structs
        cal = [data_tag(b"Origin", [15, 0, 1, 0, 6], struct.pack("<f", origin)),
               data_tag(b"Scale", [15, 0, 1, 0, 6], struct.pack("<f", scale))]
    else:
        cal = [data_tag(b"Origin", [6], struct.pack("<f", origin)), data_tag(b"Scale", [6], struct.pack("<f", scale))]
    width = {2: 2, 3: 4, 4: 2, 5: 4, 6: 4, 7: 8}.get(element, 1)
    return group_tag(b"", [group_tag(b"ImageData", [
        group_tag(b"Calibrations", [group_tag(b"Dimension", [group_tag(b"", cal + [text_array(b"Units", units)])])]),
        data_tag(b"Data", [20, element, len(pixels) // width], pixels),
        data_tag(b"DataType", [3], struct.pack("<i", dtype)),
        group_tag(b"Dimensions", [data_tag(b"", [3], struct.pack("<i", d)) for d in dims]),
        data_tag(b"PixelDepth", [3], struct.pack("<i", width))])])


def dm3(images):
    root = group([group_tag(b"ImageList", images)])
    return be(3) + be(len(root)) + be(1) + root + b"\0" * 8


def floats(values):
    return struct.pack("<%df" % len(values), *values)


def ser(big, version, data_type, tag_type, elements):
    e = ">" if big else "<"
    wide = version >= 0x220
    off = "q" if wide else "i"
    n = len(elements)
    head = (b"MM" if big else b"II") + struct.pack(e + "hhiiii", 0x197, version, data_type, tag_type, n, n)
    dims = struct.pack(e + "iddii", n, 0.0, 1.0, 0, 6) + b"Number" + struct.pack(e + "i", 0)
    start = len(head) + (8 if wide else 4) + 4 + len(dims)
    data_at = start + 2 * n * (8 if wide else 4)
    body, data, tags = b"", [], []
    for el in elements:
        data.append(data_at + len(body))
        body += el
    for i in range(n):
        tags.append(data_at + len(body))
        body += struct.pack(e + "hi", tag_type, i)
        if tag_type == 0x4142:
            body += struct.pack(e + "dd", 1.5, -2.5)
    return (head + struct.pack(e + off, start) + struct.pack(e + "i", 1) + dims
            + struct.pack(e + "%d%s" % (n, off), *data) + struct.pack(e + "%d%s" % (n, off), *tags) + body)


def ser_image(big, w, h, delta, values):
    e = ">" if big else "<"
    return (struct.pack(e + "ddiddihii", 0.0, delta, 0, 0.0, delta, 0, 7, w, h)
            + struct.pack(e + "%df" % len(values), *values))


def ser_spectrum(big, offset, delta, values):
    e = ">" if big else "<"
    return struct.pack(e + "ddihi", offset, delta, 0, 6, len(values)) + struct.pack(e + "%di" % len(values), *values)


def ser_shared(n, element):
    """n elements whose data offsets all point at one block: hostile, refused."""
    one = ser(False, 0x210, 0x4122, 0x4152, [element])
    start = 22 + 4 + 4 + struct.calcsize("<iddii") + 6 + 4
    body = one[start + 8:]
    data_at = start + 8 * n
    tag_at = data_at + len(element)
    return (one[:14] + struct.pack("<ii", n, n) + one[22:start]
            + struct.pack("<%di" % n, *([data_at] * n)) + struct.pack("<%di" % n, *([tag_at] * n)) + body)


def dm3_listed_thumbnail(images, index):
    root = group([group_tag(b"ImageList", images),
                  group_tag(b"Thumbnails", [group_tag(b"", [data_tag(b"ImageIndex", [3], struct.pack("<i", index))])])])
    return be(3) + be(len(root)) + be(1) + root + b"\0" * 8


NAN = float("nan")
INF = float("inf")

os.makedirs(OUT, exist_ok=True)
files = {
    # Hostile and damaged layouts the readers refuse or mend (see the reader tests).
    "ser-shared-block.ser": ser_shared(2000, ser_image(False, 32, 32, 1e-9, [1.0] * 1024)),
    "ser-nan-delta.ser": ser(False, 0x210, 0x4122, 0x4152, [ser_image(False, 3, 2, NAN, range(6))]),
    "ser-inf-spectrum.ser": ser(False, 0x210, 0x4120, 0x4152, [ser_spectrum(False, 0.0, INF, [1, 2, 3, 4])]),
    "dm3-thumbnail-listed.dm3": dm3_listed_thumbnail([image(2, 6, [2, 2], floats(range(4)), 0.5, 0.0, "nm"),
                                                      image(23, 3, [2, 2], b"\x64" * 16)], 1),
    "dm3-empty-units-spectrum.dm3": dm3([image(2, 6, [2, 2], floats(range(4)), 0.5, 0.0, "nm"),
                                         image(2, 6, [4], floats(range(4)), 1.0, 0.0, "")]),
    "dm3-struct-cal.dm3": dm3([image(2, 6, [3, 2], floats(range(6)), 0.05, 1.0, "nm", True)]),
    "dm3-float-stack.dm3": dm3([image(2, 6, [2, 2, 3], floats(range(12)), 0.2, 0.0, "\u00c5")]),
    "dm3-kev-spectrum.dm3": dm3([image(2, 6, [8], floats(range(8)), 0.01, 4.0, "keV")]),
    "dm3-complex.dm3": dm3([image(3, 6, [2, 2], floats(range(8)), 0.1, 0.0, "1/nm")]),
    "ser-be-v220-images.ser": ser(True, 0x220, 0x4122, 0x4142,
                                  [ser_image(True, 3, 2, 5e-10, range(6)), ser_image(True, 3, 2, 5e-10, range(6, 12))]),
    "ser-v210-spectra.ser": ser(False, 0x210, 0x4120, 0x4152,
                                [ser_spectrum(False, -5.0, 0.5, [1, 2, 3, 4]), ser_spectrum(False, 5.0, 0.5, [5, 6, 7, 8])]),
}
for name, data in files.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
