#!/usr/bin/python3
"""The peer of bench_formats: gemmi's readers on the same generated files.

"pdb PATH" reads the PDB file PATH with gemmi.read_structure, "cif" reads
$QUARVEL_BENCH_CIF with gemmi.read_small_structure; each answers with the
processor seconds of the reading thread (on a shared machine the fairer
figure; compare with the CPU column of the bench's own rows) and the number of
atoms (sites) found, which the bench checks against its own reader first.
Only the read is timed: the structure read before is freed before the clock
starts, and counting the atoms walks the structure in Python, which is no part
of gemmi's reading. "sum pdb PATH" answers, untimed, with the coordinates of
every atom folded into one number as the bench folds its own (CoordinateSum).
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

(gemmi,) = need("gemmi")


def read_pdb(path):
    return gemmi.read_structure(path)


def count_pdb(structure):
    return sum(len(residue) for model in structure for chain in model for residue in chain)


def sum_pdb(structure):
    total = 0
    i = 0
    for residue in (r for model in structure for chain in model for r in chain):
        for atom in residue:
            p = atom.pos
            total += (i % 7 + 1) * (round(1000 * p.x) + 3 * round(1000 * p.y) + 5 * round(1000 * p.z))
            i += 1
    return total


def read_cif(_):
    return gemmi.read_small_structure(os.environ["QUARVEL_BENCH_CIF"])


def count_cif(structure):
    return len(structure.sites)


requests = {"pdb": (read_pdb, count_pdb), "cif": (read_cif, count_cif)}
print("ready gemmi", gemmi.__version__, flush=True)
structure = None
for line in sys.stdin:
    words = line.split(None, 1)
    if not words or words[0] == "quit":
        break
    if words[0] == "sum":
        words = words[1].split(None, 1)
        if words[0] != "pdb" or len(words) < 2:
            print("error unknown request", flush=True)
            continue
        print(0.0, sum_pdb(read_pdb(words[1].strip())), flush=True)
        continue
    if words[0] not in requests:
        print("error unknown request", flush=True)
        continue
    read, count = requests[words[0]]
    argument = words[1].strip() if len(words) > 1 else ""
    structure = None
    start = time.thread_time()
    structure = read(argument)
    seconds = time.thread_time() - start
    print(repr(seconds), count(structure), flush=True)
