#!/usr/bin/env python3
"""The ASE side of bench_builders' cuboctahedron rows (bench/builders/BuildersBench.cpp).

Requests, one per line, answered with the seconds the call took and the atoms made:

  cubo N        ase.cluster.Octahedron('Fe', 2N + 1, cutoff N): the cuboctahedron
                of N shells, nearest neighbours 3 A apart
  dump N PATH   the same cluster's positions written to PATH, "x y z" per line
  quit

The first line written is "ready ..." or "unavailable ...".
Run it alone to time one request by hand: echo "cubo 14" | python3 ase_cluster_peer.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

(ase_cluster,) = need("ase.cluster")
BOND = 3.0


def build(n):
    return ase_cluster.Octahedron("Fe", length=2 * n + 1, cutoff=n, latticeconstant=BOND * 2 ** 0.5)


print("ready ase", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    try:
        n = int(words[1])
        if words[0] == "cubo":
            start = time.perf_counter()
            atoms = build(n)
            elapsed = time.perf_counter() - start
            print(repr(elapsed), len(atoms), flush=True)
        elif words[0] == "dump":
            atoms = build(n)
            with open(words[2], "w") as out:
                for x, y, z in atoms.get_positions():
                    out.write(f"{x!r} {y!r} {z!r}\n")
            print(0.0, len(atoms), flush=True)
        else:
            print("error unknown request", flush=True)
    except (IndexError, ValueError, OSError) as error:
        print("error", error, flush=True)
