#!/usr/bin/python3
"""Writes the small HDF5 and EMD files the HDF5 inspector tests read.

  make_hdf5_fixtures.py OUT_DIR

Needs h5py and numpy (Debian: python3-h5py). Every file is written without
time stamps, so the same h5py and HDF5 write the same bytes:
scripts/check-datafiles regenerates them and compares with tests/hdf5/data.

  kinds.h5      groups, attributes of every kind, datasets of many types and
                ranks, a named datatype, soft and external links
  berkeley.emd  EMD data groups: data/raw [64][48][5][2] float32 with dim1..dim4,
                data/stack [8][6][3][5] int16, data/units with odd unit texts
  velox.emd     Data/Image/<id>/Data uint16 [H][W][N], uint8 JSON Metadata and a
                variable-length JSON string, and no EMD group attribute
  truncated.h5  the first 1500 bytes of kinds.h5
  frames.emd    an EMD group whose data is [10][64][64] (frame, y, x), deflated
and files that declare more than they hold or lead elsewhere (the inspector
must refuse them with a message, never read them):
  huge-strings.h5     a fixed-string dataset of 2^24 x 2^24, never written
  short-chunk.h5      a deflated 16 x 16 float chunk that inflates to 100 bytes
  bomb.h5             a deflated 16 x 16 float chunk that inflates to 4 MB
  unallocated.h5      a 32767 x 32767 double dataset, never written
  long-attribute.h5   an attribute of 3000 values
  deep.h5             groups nested 120 deep
  external.h5         a dataset whose values are stored in /etc/passwd
  null-space.h5       a dataset and an attribute with a null dataspace
  float16.h5          a half-precision 4 x 3 dataset
  empty.h5            a 0 x 5 float dataset
"""
import zlib
import os
import sys

import h5py
import numpy as np

out = sys.argv[1] if len(sys.argv) > 1 else "."
os.makedirs(out, exist_ok=True)
vlen_utf8 = h5py.string_dtype("utf-8")
vlen_ascii = h5py.string_dtype("ascii")


def dataset(parent, name, data, **kw):
    return parent.create_dataset(name, data=data, track_times=False, **kw)


def group(parent, name):
    return parent.create_group(name, track_order=False)


def kinds(path):
    with h5py.File(path, "w", libver="earliest", track_order=False) as f:
        g = group(f, "g")
        g.attrs.create("c_int8", np.array([65], dtype=np.int8))
        g.attrs.create("d_doubles", np.array([1.0, 2.0, 3.0]))
        g.attrs.create("e_matrix", np.arange(6, dtype=np.int32).reshape(2, 3))
        dataset(g, "a", np.zeros(3, dtype=np.float32))
        dataset(g, "b", np.zeros(3, dtype=np.float32))
        a = f.create_group("attrs")
        a.attrs.create("u32max", np.array([4294967295], dtype=np.uint32))
        a.attrs.create("u64max", np.array([18446744073709551615], dtype=np.uint64))
        a.attrs.create("i8array", np.array([65, 66], dtype=np.int8))
        a.attrs.create("fixed2", np.array([b"abcd", b"ef"], dtype="S4"))
        a.attrs.create("enum1", np.array([1], dtype=np.int8),
                       dtype=h5py.enum_dtype({"RED": 0, "GREEN": 1}, basetype=np.int8))
        a.attrs.create("scalar_float", np.float64(2.5))
        a.attrs.create("vlen_utf8", "Ångström units", dtype=vlen_utf8)
        a.attrs.create("vlen_list", ["alpha", "beta"], dtype=vlen_utf8)
        a.attrs.create("long_text", "x" * 300, dtype=vlen_ascii)
        a.attrs.create("fixed_scalar", np.bytes_(b"nm"))
        f["t1"] = np.dtype("<i4")
        f["link"] = h5py.SoftLink("/g")
        f["dangling"] = h5py.SoftLink("/nowhere")
        f["outside"] = h5py.ExternalLink("missing_file.h5", "/x")
        dataset(f, "float32", np.array([[0, 1], [10, 11], [20, 21]], dtype=np.float32))
        dataset(f, "ints", np.array([1000000, 1, 2, 3, -4], dtype=np.int32))
        dataset(f, "half", np.array([0.5, 1.5], dtype=np.float64))
        cube = np.arange(4 * 3 * 5, dtype=np.int16).reshape(4, 3, 5)
        dataset(f, "cube", cube)
        dataset(f, "deep", (np.arange(3 * 2 * 70) % 128).astype(np.int8).reshape(3, 2, 70))
        dataset(f, "int64", np.arange(6, dtype=np.int64).reshape(2, 3))
        dataset(f, "u32", np.array([[4294967295, 1], [2, 3]], dtype=np.uint32))
        dataset(f, "bigendian", np.arange(6, dtype=">f8").reshape(3, 2))
        comp = np.zeros(3, dtype=[("pos", "<f4"), ("id", "<i4"), ("label", "S3")])
        dataset(f, "compound", comp)
        dataset(f, "strings", np.array([[b"ab", b"cd"], [b"ef", b"g"]], dtype="S2"))
        dataset(f, "vlen_strings", np.array(["één", "two", "three"], dtype=object), dtype=vlen_utf8)
        dataset(f, "scalar", np.float32(7.25))
        dataset(f, "scalar_text", "just one", dtype=vlen_utf8)
        dataset(f, "rank12", np.zeros((1,) * 12, dtype=np.uint8))
        dataset(f, "data", np.zeros((2, 2), dtype=np.uint8))
        group(f, "empty")
        ab = group(f, "a")
        dataset(group(ab, "b"), "x", np.array([1, 2], dtype=np.int16))
        dataset(group(ab, "c"), "x", np.array([3, 4, 5], dtype=np.int16))


def dim(g, index, values, name, units, fixed=False):
    d = dataset(g, "dim%d" % index, np.asarray(values))
    if fixed:
        if name is not None:
            d.attrs.create("name", np.bytes_(name.encode()))
        if units is not None:
            d.attrs.create("units", np.bytes_(units.encode()))
    else:
        if name is not None:
            d.attrs.create("name", name, dtype=vlen_utf8)
        if units is not None:
            d.attrs.create("units", units, dtype=vlen_utf8)


def berkeley(path):
    with h5py.File(path, "w", libver="earliest", track_order=False) as f:
        f.attrs.create("version_major", np.array([0], dtype=np.int32))
        f.attrs.create("version_minor", np.array([2], dtype=np.int32))
        data = group(f, "data")
        raw = group(data, "raw")
        raw.attrs.create("emd_group_type", np.array([1], dtype=np.int32))
        x, y, z, c = np.meshgrid(np.arange(64), np.arange(48), np.arange(5), np.arange(2), indexing="ij")
        values = (x + 100 * y + 10000 * z + 100000 * c).astype(np.float32)
        dataset(raw, "data", values)
        dim(raw, 1, np.arange(64) * 0.25, "x", "[n_m]")
        dim(raw, 2, np.arange(48) * 0.5, "y", "[n_m]")
        dim(raw, 3, np.arange(5, dtype=np.float32), "z", "[s]")
        dim(raw, 4, np.array([0, 1], dtype=np.int32), "complex", "", fixed=True)
        stack = group(data, "stack")
        stack.attrs.create("emd_group_type", np.array([1], dtype=np.int32))
        x, y, a, b = np.meshgrid(np.arange(8), np.arange(6), np.arange(3), np.arange(5), indexing="ij")
        dataset(stack, "data", (x + 10 * y + 100 * a + 1000 * b).astype(np.int16))
        dim(stack, 1, np.arange(8) * 0.1, "x", "a")
        dim(stack, 2, np.arange(6) * 0.2, "y", None)
        dim(stack, 3, np.arange(3, dtype=np.int32), "a", "um")
        dim(stack, 4, np.arange(5, dtype=np.int32), "b", "um")
        odd = group(data, "units")
        odd.attrs.create("emd_group_type", np.array([1], dtype=np.int32))
        dataset(odd, "image_data", np.arange(12, dtype=np.float32).reshape(4, 3))
        dim(odd, 1, np.array([2.0]), "x", "nm")
        dim(odd, 2, np.arange(3) * 0.5, "y", "um")
        other = group(f, "notes")
        dataset(other, "data", np.ones((2, 2), dtype=np.float32))


def velox(path):
    with h5py.File(path, "w", libver="earliest", track_order=False) as f:
        dataset(f, "Version", np.array(['{"format": "Velox", "version": 2}'], dtype=object), dtype=vlen_utf8)
        image = group(group(group(f, "Data"), "Image"), "5c1e2d3f4a5b6c7d")
        h, w, n = 6, 5, 3
        yy, xx, nn = np.meshgrid(np.arange(h), np.arange(w), np.arange(n), indexing="ij")
        dataset(image, "Data", (xx + 10 * yy + 100 * nn).astype(np.uint16), chunks=(h, w, 1))
        meta = b'{"BinaryResult": {"PixelSize": {"width": {"value": "1e-10", "unit": "m"}}}}'
        column = np.frombuffer(meta.ljust(96, b"\0"), dtype=np.uint8)
        dataset(image, "Metadata", np.stack([column] * n, axis=1))


def frames(path):
    with h5py.File(path, "w", libver="earliest", track_order=False) as f:
        g = group(group(f, "data"), "frames")
        g.attrs.create("emd_group_type", np.array([1], dtype=np.int32))
        t, y, x = np.meshgrid(np.arange(10), np.arange(64), np.arange(64), indexing="ij")
        dataset(g, "data", (1000 * t + 10 * y + x).astype(np.int16), chunks=(1, 64, 64), compression="gzip")
        dim(g, 1, np.arange(10, dtype=np.float32), "t", "s")
        dim(g, 2, np.arange(64) * 0.5, "y", "nm")
        dim(g, 3, np.arange(64) * 0.25, "x", "nm")


def raw_chunk(path, payload):
    """A deflated 16 x 16 float dataset whose one chunk is `payload` as stored."""
    with h5py.File(path, "w", libver="earliest", track_order=False) as f:
        d = f.create_dataset("image", shape=(16, 16), dtype="<f4", chunks=(16, 16), compression="gzip",
                             track_times=False)
        d.id.write_direct_chunk((0, 0), payload, 0)


def damaged(out):
    with h5py.File(os.path.join(out, "huge-strings.h5"), "w", libver="earliest", track_order=False) as f:
        f.create_dataset("names", shape=(1 << 24, 1 << 24), dtype="S16", track_times=False)
    raw_chunk(os.path.join(out, "short-chunk.h5"), zlib.compress(bytes(100), 9))
    bomb = zlib.compressobj(9)
    raw_chunk(os.path.join(out, "bomb.h5"), bomb.compress(bytes(4 << 20)) + bomb.flush())
    with h5py.File(os.path.join(out, "unallocated.h5"), "w", libver="earliest", track_order=False) as f:
        f.create_dataset("big", shape=(32767, 32767), dtype="<f8", track_times=False)
    with h5py.File(os.path.join(out, "long-attribute.h5"), "w", libver="earliest", track_order=False) as f:
        g = group(f, "g")
        g.attrs.create("many", np.arange(3000, dtype=np.uint8))
    # Compact groups (the latest format), without time stamps on the root either.
    fapl = h5py.h5p.create(h5py.h5p.FILE_ACCESS)
    fapl.set_libver_bounds(h5py.h5f.LIBVER_LATEST, h5py.h5f.LIBVER_LATEST)
    fcpl = h5py.h5p.create(h5py.h5p.FILE_CREATE)
    fcpl.set_obj_track_times(False)
    deep = h5py.h5f.create(os.path.join(out, "deep.h5").encode(), h5py.h5f.ACC_TRUNC, fcpl=fcpl, fapl=fapl)
    with h5py.File(deep) as f:
        gcpl = h5py.h5p.create(h5py.h5p.GROUP_CREATE)
        gcpl.set_obj_track_times(False)
        g = f
        for _ in range(120):
            g = h5py.Group(h5py.h5g.create(g.id, b"g", gcpl=gcpl))
        dataset(g, "bottom", np.arange(4, dtype=np.int16))
    with h5py.File(os.path.join(out, "external.h5"), "w", libver="earliest", track_order=False) as f:
        f.create_dataset("outside", shape=(8, 8), dtype="u1", external=[("/etc/passwd", 0, 64)], track_times=False)
    with h5py.File(os.path.join(out, "null-space.h5"), "w", libver="earliest", track_order=False) as f:
        d = f.create_dataset("nothing", data=h5py.Empty("<f4"), track_times=False)
        d.attrs.create("none", h5py.Empty("<i4"))
    with h5py.File(os.path.join(out, "float16.h5"), "w", libver="earliest", track_order=False) as f:
        dataset(f, "half", (np.arange(12).reshape(4, 3) * 0.5).astype(np.float16))
    with h5py.File(os.path.join(out, "empty.h5"), "w", libver="earliest", track_order=False) as f:
        dataset(f, "empty", np.zeros((0, 5), dtype=np.float32))


kinds(os.path.join(out, "kinds.h5"))
berkeley(os.path.join(out, "berkeley.emd"))
velox(os.path.join(out, "velox.emd"))
frames(os.path.join(out, "frames.emd"))
damaged(out)
with open(os.path.join(out, "kinds.h5"), "rb") as whole:
    head = whole.read(1500)
with open(os.path.join(out, "truncated.h5"), "wb") as part:
    part.write(head)
