#!/usr/bin/env python3
"""The peer of bench_cif: gemmi's C++ CIF parser (python3-gemmi) on the same
generated atom_site files. Usage: gemmi_peer.py <file.cif> [...]; prints the
best of three reads (gemmi.cif.read_file), one write (Document.write_file) and
the peak memory of a process that only reads the file."""
import resource
import subprocess
import sys
import time

try:
    import gemmi
except ImportError:
    print("python3-gemmi is not installed: no peer figures")
    sys.exit(0)


def best(f, n=3):
    times = []
    for _ in range(n):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


for path in sys.argv[1:]:
    read = best(lambda: gemmi.cif.read_file(path))
    doc = gemmi.cif.read_file(path)
    write = best(lambda: doc.write_file(path + ".gemmi-out"), 1)
    peak = subprocess.run(
        [sys.executable, "-c",
         "import gemmi,resource,sys; d=gemmi.cif.read_file(sys.argv[1]); "
         "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)", path],
        capture_output=True, text=True).stdout.strip()
    print(f"{path}: read {read*1e3:.1f} ms, write {write*1e3:.1f} ms, peak {int(peak)/1024:.0f} MB")
