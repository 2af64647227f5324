#!/usr/bin/python3
"""Times gemmi's get_all_unit_cell_sites on a structure given as a plain site list.

Input file (written by bench_crystal):
  line 1: a b c alpha beta gamma
  line 2: Hermann-Mauguin symbol
  then one site per line: element x y z
Prints the best processor time of this thread over several runs, the best
wall-clock time (both in seconds) and the number of sites made.
With a second path, also writes the fractional positions made (wrapped into
[0, 1)) as raw little-endian doubles, x y z per site, for the comparison.
"""
import sys
import time

import gemmi


def read(path):
    with open(path) as f:
        cell = [float(v) for v in f.readline().split()]
        hm = f.readline().strip()
        structure = gemmi.SmallStructure()
        structure.cell = gemmi.UnitCell(*cell)
        structure.spacegroup_hm = hm
        structure.setup_cell_images()
        for n, line in enumerate(f):
            element, x, y, z = line.split()
            site = gemmi.SmallStructure.Site()
            site.label = '%s%d' % (element, n)
            site.type_symbol = element
            site.element = gemmi.Element(element)
            site.fract = gemmi.Fractional(float(x), float(y), float(z))
            structure.add_site(site)
    return structure


def main():
    structure = read(sys.argv[1])
    best = best_wall = float('inf')
    sites = None
    runs = 0
    total = 0.0
    while runs < 3 or (total < 2.0 and runs < 200):
        start_cpu = time.thread_time()
        start = time.perf_counter()
        sites = structure.get_all_unit_cell_sites()
        elapsed = time.perf_counter() - start
        best = min(best, time.thread_time() - start_cpu)
        best_wall = min(best_wall, elapsed)
        total += elapsed
        runs += 1
    print('%.9f %.9f %d' % (best, best_wall, len(sites)))
    if len(sys.argv) > 2:
        import numpy
        out = numpy.empty((len(sites), 3))
        for k, site in enumerate(sites):
            w = site.fract.wrap_to_unit()
            out[k] = (w.x, w.y, w.z)
        out.astype('<f8').tofile(sys.argv[2])


main()
