#!/usr/bin/python3
"""The peer of bench_formats: gemmi's readers on the same generated files.

"pdb N" reads $QUARVEL_BENCH_PDB with gemmi.read_structure, "cif N" reads
$QUARVEL_BENCH_CIF with gemmi.read_small_structure; each answers with the
processor seconds of the reading thread (on a shared machine the fairer
figure; compare with the CPU column of the bench's own rows) and the number of
atoms (sites) found, which the bench checks against its own reader first.
Only the read is timed: counting the atoms walks the structure in Python,
which is no part of gemmi's reading.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

(gemmi,) = need("gemmi")


def read_pdb():
    return gemmi.read_structure(os.environ["QUARVEL_BENCH_PDB"])


def count_pdb(structure):
    return sum(len(residue) for model in structure for chain in model for residue in chain)


def read_cif():
    return gemmi.read_small_structure(os.environ["QUARVEL_BENCH_CIF"])


def count_cif(structure):
    return len(structure.sites)


requests = {"pdb": (read_pdb, count_pdb), "cif": (read_cif, count_cif)}
print("ready gemmi", gemmi.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    if words[0] not in requests:
        print("error unknown request", flush=True)
        continue
    read, count = requests[words[0]]
    start = time.thread_time()
    structure = read()
    seconds = time.thread_time() - start
    print(repr(seconds), count(structure), flush=True)
