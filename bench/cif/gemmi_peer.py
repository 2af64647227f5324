#!/usr/bin/env python3
"""The peer of bench_cif: gemmi's C++ CIF parser (python3-gemmi) on the same
generated atom_site files. Usage: gemmi_peer.py <file.cif> [...]; prints the
median and best of three reads (gemmi.cif.read_file), the least processor
time of a read (on a shared machine the fairer figure), one write
(Document.write_file) and the peak memory of a process that only reads the file. The files come from
bench_cif --make <rows> <file.cif>."""
import resource
import subprocess
import sys
import time


try:
    import gemmi
except ImportError:
    print("python3-gemmi is not installed: no peer figures")
    sys.exit(0)


def timed(f, n=3):
    """Median and best of n runs, in seconds, and the least processor time."""
    times, cpu = [], []
    for _ in range(n):
        t, c = time.perf_counter(), time.process_time()
        kept = f()
        times.append(time.perf_counter() - t)
        cpu.append(time.process_time() - c)
        # Freed outside the timing, as bench_cif frees its model untimed.
        del kept
    times.sort()
    return times[len(times) // 2], times[0], min(cpu)


for path in sys.argv[1:]:
    # The peak first, from a child of a process that holds no document yet: a
    # child starts from its parent's resident size.
    peak = subprocess.run(
        [sys.executable, "-c",
         "import gemmi,resource,sys; d=gemmi.cif.read_file(sys.argv[1]); "
         "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)", path],
        capture_output=True, text=True).stdout.strip()
    read, fastest, cpu = timed(lambda: gemmi.cif.read_file(path), 5)
    doc = gemmi.cif.read_file(path)
    write, _, _ = timed(lambda: doc.write_file(path + ".gemmi-out"), 1)
    del doc
    print(f"{path}: read median {read*1e3:.1f} ms (best {fastest*1e3:.1f}, cpu {cpu*1e3:.1f}), write {write*1e3:.1f} ms, "
          f"peak {int(peak)/1024:.0f} MB", flush=True)
