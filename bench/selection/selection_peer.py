#!/usr/bin/env python3
"""The same inside tests as bench_selection, in numpy (cuboid, oval prism,
ellipsoid) and with matplotlib's Path.contains_points (polygon prism), over
10^4, 10^5 and 10^6 random points in a 20 A cube; prints ms per run and ns per
atom. Run by hand with Debian's python3-numpy and python3-matplotlib:

    /usr/bin/python3 bench/selection/selection_peer.py
"""
import time

import numpy as np
from matplotlib.path import Path


def place(p):
    # A turn about (1, 2, 3) by 0.7 rad and a shift to the middle of the cube.
    a = np.array([1.0, 2.0, 3.0]) / np.sqrt(14.0)
    t = 0.7
    p = np.asarray(p, dtype=float)
    c, s = np.cos(t), np.sin(t)
    return p * c + np.cross(a, p) * s + np.outer(p @ a, a).reshape(p.shape) * (1 - c) + 10


def points(n):
    return np.random.default_rng(42).uniform(0, 20, size=(n, 3))


def dual(a, b, c):
    m = np.linalg.inv(np.column_stack([a, b, c]))
    return m  # rows: the dual vectors


def cuboid():
    o = place([-6, -4, -5])
    m = dual(place([6, -4, -5]) - o, place([-6, 4, -5]) - o, place([-6, -4, 5]) - o)

    def test(p):
        q = (p - o) @ m.T
        return np.all((q >= 0) & (q <= 1), axis=1)
    return test


def oval_prism():
    f = place([0, 0, -5])
    m = dual(place([0, 0, 5]) - f, place([6, 0, -5]) - f, place([0, -4, -5]) - f)

    def test(p):
        q = (p - f) @ m.T
        return (q[:, 0] >= 0) & (q[:, 0] <= 1) & (q[:, 1] ** 2 + q[:, 2] ** 2 <= 1)
    return test


def ellipsoid():
    c = place([0, 0, 0])
    m = dual(place([6, 0, 0]) - c, place([0, -4, 0]) - c, place([0, 0, 5]) - c)

    def test(p):
        q = (p - c) @ m.T
        return (q ** 2).sum(axis=1) <= 1
    return test


def polygon_prism():
    xs, ys = [-6, 6, 0, 6, -6], [-6, -6, 0, 6, 6]
    f = place([0, 0, -5])
    e1, e2, axis = place([1, 0, -5]) - f, place([0, 1, -5]) - f, place([0, 0, 5]) - f
    m = dual(axis, e1, e2)
    path = Path(np.column_stack([xs, ys]), closed=False)

    def test(p):
        q = (p - f) @ m.T
        between = (q[:, 0] >= 0) & (q[:, 0] <= 1)
        return between & path.contains_points(q[:, 1:])
    return test


def main():
    for name, make in (("Cuboid", cuboid), ("OvalPrism", oval_prism), ("Ellipsoid", ellipsoid),
                       ("PolygonPrism", polygon_prism)):
        test = make()
        for n in (10_000, 100_000, 1_000_000):
            p = points(n)
            runs = max(3, 2_000_000 // n)
            best = float("inf")
            for _ in range(runs):
                start = time.perf_counter()
                inside = int(test(p).sum())
                best = min(best, time.perf_counter() - start)
            print(f"{name}/{n}: {best * 1e3:8.3f} ms  {best / n * 1e9:6.1f} ns/atom  inside {inside}")


if __name__ == "__main__":
    main()
