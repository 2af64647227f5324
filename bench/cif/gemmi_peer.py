#!/usr/bin/env python3
"""The peer of bench_cif: gemmi's C++ CIF parser (python3-gemmi) on the same
generated atom_site files. Usage: gemmi_peer.py <file.cif> [...]; prints the
best of three reads (gemmi.cif.read_file), one write (Document.write_file) and
the peak memory of a process that only reads the file.
gemmi_peer.py --make <rows> <file.cif> writes the file bench_cif generates."""
import resource
import subprocess
import sys
import time


def make(rows, path):
    """The text of AtomSiteFile in CifReadBench.cpp, byte for byte."""
    head = ("data_BENCH\n_entry.id BENCH\n"
            "_cell.entry_id BENCH\n_cell.length_a 52.340(3)\n_cell.length_b 64.120(5)\n_cell.length_c 71.805\n"
            "_cell.angle_alpha 90.00\n_cell.angle_beta 104.32(2)\n_cell.angle_gamma 90.00\n_cell.Z_PDB 4\n"
            "_symmetry.entry_id BENCH\n_symmetry.space_group_name_H-M 'P 1 21 1'\n_symmetry.Int_Tables_number 4\n"
            "loop_\n_entity.id\n_entity.type\n1 polymer\n2 water\n"
            "loop_\n_struct_asym.id\n_struct_asym.entity_id\nA 1\nB 2\n"
            "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
            "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_entity_id\n"
            "_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
            "_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n"
            "_atom_site.auth_asym_id\n_atom_site.pdbx_PDB_model_num\n")
    names = ["N", "CA", "C", "O", "CB"]
    elements = ["N", "C", "C", "O", "C"]
    with open(path, "w") as out:
        out.write(head)
        for i in range(rows):
            residue = i // 5 + 1
            out.write("ATOM %d %s %s . ALA A 1 %d ? %.3f %.3f %.3f 1.00 %.2f %d A 1\n" % (
                i + 1, elements[i % 5], names[i % 5], residue, 10.0 + (i % 997) * 0.013,
                20.0 - (i % 991) * 0.011, 5.0 + (i % 983) * 0.017, 15.0 + (i % 89) * 0.1, residue))


if len(sys.argv) == 4 and sys.argv[1] == "--make":
    make(int(sys.argv[2]), sys.argv[3])
    sys.exit(0)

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
    # The peak first, from a child of a process that holds no document yet: a
    # child starts from its parent's resident size.
    peak = subprocess.run(
        [sys.executable, "-c",
         "import gemmi,resource,sys; d=gemmi.cif.read_file(sys.argv[1]); "
         "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)", path],
        capture_output=True, text=True).stdout.strip()
    read = best(lambda: gemmi.cif.read_file(path))
    doc = gemmi.cif.read_file(path)
    write = best(lambda: doc.write_file(path + ".gemmi-out"), 1)
    del doc
    print(f"{path}: read {read*1e3:.1f} ms, write {write*1e3:.1f} ms, peak {int(peak)/1024:.0f} MB", flush=True)
