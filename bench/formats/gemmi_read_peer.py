#!/usr/bin/python3
"""The peer of bench_formats: gemmi's readers on the same generated files.

"pdb N" reads $QUARVEL_BENCH_PDB with gemmi.read_structure, "cif N" reads
$QUARVEL_BENCH_CIF with gemmi.read_small_structure; each answers with the
processor seconds of the reading thread (on a shared machine the fairer
figure; compare with the CPU column of the bench's own rows) and the number of
atoms (sites) found, which the bench checks against its own reader first.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

(gemmi,) = need("gemmi")


def read_pdb():
    structure = gemmi.read_structure(os.environ["QUARVEL_BENCH_PDB"])
    return sum(len(residue) for model in structure for chain in model for residue in chain)


def read_cif():
    return len(gemmi.read_small_structure(os.environ["QUARVEL_BENCH_CIF"]).sites)


requests = {"pdb": read_pdb, "cif": read_cif}
print("ready gemmi", gemmi.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    if words[0] not in requests:
        print("error unknown request", flush=True)
        continue
    start = time.thread_time()
    count = requests[words[0]]()
    print(repr(time.thread_time() - start), count, flush=True)
