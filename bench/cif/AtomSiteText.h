/*
 * Builds an mmCIF text from fixed cell, symmetry and entity records and one atom_site line per
 * row, computed from the row index alone, so equal counts give identical text.
 */
#pragma once
// The generated mmCIF text of the CIF benchmarks (and of their peer's files).
#include <cstdio>
#include <string>

// An mmCIF text of the given number of atom_site rows.
inline std::string AtomSiteText(int rows) {
  // The loop header names 18 columns; each row written below must supply 18 values in the same
  // order.
  std::string text =
      "data_BENCH\n_entry.id BENCH\n"
      "_cell.entry_id BENCH\n_cell.length_a 52.340(3)\n_cell.length_b 64.120(5)\n_cell.length_c 71.805\n"
      "_cell.angle_alpha 90.00\n_cell.angle_beta 104.32(2)\n_cell.angle_gamma 90.00\n_cell.Z_PDB 4\n"
      "_symmetry.entry_id BENCH\n_symmetry.space_group_name_H-M 'P 1 21 1'\n_symmetry.Int_Tables_number 4\n"
      "loop_\n_entity.id\n_entity.type\n1 polymer\n2 water\n"
      "loop_\n_struct_asym.id\n_struct_asym.entity_id\nA 1\nB 2\n"
      "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
      "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_entity_id\n"
      "_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
      "_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n"
      "_atom_site.auth_asym_id\n_atom_site.pdbx_PDB_model_num\n";
  // Both arrays are indexed by i % 5, so their entries must stay paired.
  static const char* names[] = {"N", "CA", "C", "O", "CB"};
  static const char* elements[] = {"N", "C", "C", "O", "C"};
  char line[256];
  for (int i = 0; i < rows; ++i) {
    // Five atoms share a residue: i = 4 still gives 1, i = 5 gives 2.
    int residue = i / 5 + 1;
    // Different moduli keep x, y and z from repeating together; x runs from 10.000 to 22.948.
    std::snprintf(line, sizeof line, "ATOM %d %s %s . ALA A 1 %d ? %.3f %.3f %.3f 1.00 %.2f %d A 1\n", i + 1,
                  elements[i % 5], names[i % 5], residue, 10.0 + (i % 997) * 0.013, 20.0 - (i % 991) * 0.011,
                  5.0 + (i % 983) * 0.017, 15.0 + (i % 89) * 0.1, residue);
    text += line;
  }
  return text;
}

