#!/usr/bin/python3
"""The peer of bench_cif's side-by-side rows: gemmi's CIF parser on the same
generated atom_site files, one request per line (bench/common/PythonPeer.h).

"read N" reads $QUARVEL_BENCH_CIF_DIR/atomsN.cif with gemmi.cif.read_file and
frees the document, as bench_cif reads and frees a CifFile, answering with the
processor seconds of the reading thread and the number of atom_site rows.
"check N" answers 0 and the sum of the lengths of every atom_site value, which
the bench compares with its own model before timing anything.
"peak N" answers 0 and the peak resident kB (VmHWM, which unlike ru_maxrss
does not inherit this process's size) of a child process that only imports
gemmi and reads the file.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import need  # noqa: E402

(gemmi,) = need("gemmi")


def path_of(rows):
    return os.path.join(os.environ["QUARVEL_BENCH_CIF_DIR"], "atoms%d.cif" % rows)


def read(rows):
    start = time.thread_time()
    doc = gemmi.cif.read_file(path_of(rows))
    count = len(doc.sole_block().find_loop("_atom_site.id"))
    del doc
    return time.thread_time() - start, count


def check(rows):
    table = gemmi.cif.read_file(path_of(rows)).sole_block().find_mmcif_category("_atom_site.")
    total = 0
    for row in table:
        for value in row:
            total += len(value)
    return 0.0, total


def peak(rows):
    out = subprocess.run(
        [sys.executable, "-c",
         "import gemmi,sys; d=gemmi.cif.read_file(sys.argv[1]); "
         "print([l.split()[1] for l in open('/proc/self/status') if l.startswith('VmHWM:')][0])",
         path_of(rows)],
        capture_output=True, text=True).stdout.strip()
    return 0.0, int(out)


requests = {"read": read, "check": check, "peak": peak}
print("ready gemmi", gemmi.__version__, flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    if words[0] not in requests or len(words) < 2:
        print("error unknown request", flush=True)
        continue
    seconds, count = requests[words[0]](int(words[1]))
    print(repr(seconds), count, flush=True)
