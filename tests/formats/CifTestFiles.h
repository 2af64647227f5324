#pragma once
// Small CIF files of the kinds users bring, shared by the CIF import tests of
// the record and of the crystal.

namespace ciftest {

// Rock salt as a database gives it: Fm-3m named by symbol and number only, no
// operator list, uncertainties on the cell and U_iso. 8 atoms in the cell.
inline const char* const kRockSalt = R"(data_NaCl
_chemical_name_mineral 'Halite'
_chemical_formula_sum 'Cl Na'
_cell_length_a 5.6402(3)
_cell_length_b 5.6402(3)
_cell_length_c 5.6402(3)
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_cell_volume 179.43
_symmetry_space_group_name_H-M 'F m -3 m'
_space_group_IT_number 225
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
_atom_site_occupancy
Na1 Na+ 0 0 0 0.0120(2) 1
Cl1 Cl- 0.5 0.5 0.5 0.0110(2) 1.0
)";

// A small organic molecule in P2_1/c with its four operators written in
// capitals and with decimal translations, uncertainties everywhere, hydrogen
// sites and U_iso. Six sites in general positions: 24 atoms in the cell.
inline const char* const kOrganicP21c = R"(data_test_p21c
_audit_creation_method 'hand written'
_chemical_formula_sum 'C2 H2 N O'
_space_group_crystal_system monoclinic
_space_group_name_H-M_alt 'P 1 21/c 1'
_symmetry_Int_Tables_number 14
_cell_length_a 7.1234(5)
_cell_length_b 9.8765(7)
_cell_length_c 5.4321(4)
_cell_angle_alpha 90
_cell_angle_beta 101.23(1)
_cell_angle_gamma 90
loop_
_space_group_symop_id
_space_group_symop_operation_xyz
1 'x, y, z'
2 '-X, Y+0.5, -Z+1/2'
3 '-x, -y, -z'
4 'x, -y+0.5, z+0.5'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
_atom_site_adp_type
_atom_site_calc_flag
O12 O 0.1234(5) 0.2345(4) 0.3456(6) 0.0250(3) Uani d
N1 N 0.2111(6) 0.1120(5) 0.4010(7) 0.0210(3) Uani d
C10 C 0.3150(7) 0.0571(5) 0.2410(8) 0.0190(4) Uani d
C11 C 0.4012(7) 0.1598(5) 0.1010(8) 0.0200(4) Uani d
H10 H 0.3870 0.0110 0.3450 0.023 Uiso calc
H11 H 0.4800 0.2200 0.1900 0.024 Uiso calc
)";

// Silicon in origin choice 2 named only by "F d -3 m :2": 8 atoms in the cell.
inline const char* const kSiliconOrigin2 = R"(data_Si
_cell_length_a 5.4307(2)
_cell_length_b 5.4307(2)
_cell_length_c 5.4307(2)
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F d -3 m :2'
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Si1 0.125 0.125 0.125
)";

// The same structure named only by its Hall symbol (origin choice 2).
inline const char* const kSiliconHallOnly = R"(data_Si_hall
_cell_length_a 5.4307
_cell_length_b 5.4307
_cell_length_c 5.4307
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_Hall '-F 4vw 2vw 3'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Si1 Si 0.125 0.125 0.125
)";

// Corundum on hexagonal axes, R -3 c written without blanks, IT number absent:
// Al 12c and O 18e give 30 atoms in the cell.
inline const char* const kCorundumHexagonal = R"(data_corundum
_cell_length_a 4.7589(4)
_cell_length_b 4.7589(4)
_cell_length_c 12.991(2)
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 120
_space_group_name_H-M_alt 'R-3c:H'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
_atom_site_U_iso_or_equiv
Al1 Al3+ 0 0 0.35216(1) 1 0.0027(1)
O1 O2- 0.30624(4) 0 0.25 1 0.0031(1)
)";

// Only the IT number, a special position and a half-occupied site: rock salt
// with a vacancy-disordered anion, 8 atoms in the cell.
inline const char* const kNumberOnlyPartial = R"(data_partial
_cell_length_a 4.2
_cell_length_b 4.2
_cell_length_c 4.2
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_space_group_IT_number 225
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Mg1 Mg 0 0 0 1
O1 O 0.5 0.5 0.5 0.5
)";

// P 2_1/n named by its symbol only (a setting of group 14 the table does not
// hold): one general site gives 4 atoms.
inline const char* const kP21n = R"(data_p21n
_cell_length_a 6.1
_cell_length_b 7.2
_cell_length_c 8.3
_cell_angle_alpha 90
_cell_angle_beta 95.5
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P 1 21/n 1'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
S1 S 0.1 0.2 0.3
)";

// Ordered ammonium chloride with deuterium, ND4Cl in P -4 3 m: N at the corner,
// Cl at the body centre, D on the body diagonals at x = 0.1557 so that
// N-D = x sqrt(3) a = 1.03 A. Deuterium is written D, as neutron studies give
// it. 1 + 1 + 4 = 6 atoms in the cell.
inline const char* const kDeuteratedAmmoniumChloride = R"(data_ND4Cl
_chemical_formula_sum 'Cl D4 N'
_cell_length_a 3.82
_cell_length_b 3.82
_cell_length_c 3.82
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P -4 3 m'
_symmetry_Int_Tables_number 215
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
N1 N 0 0 0
Cl1 Cl 0.5 0.5 0.5
D1 D 0.1557 0.1557 0.1557
)";

// Caesium chloride, P m -3 m, a = 4.123 A (Cs-Cl = a sqrt(3)/2 = 3.571 A),
// with both sites under one label, as hand-edited files have them. 2 atoms.
inline const char* const kRepeatedLabels = R"(data_CsCl
_cell_length_a 4.123
_cell_length_b 4.123
_cell_length_c 4.123
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P m -3 m'
_symmetry_Int_Tables_number 221
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
M1 Cs 0 0 0
M1 Cl 0.5 0.5 0.5
)";

// The structure in the first data block and a closing "global" block of
// publication data without atoms, as journals' files have them. Rock salt:
// 8 atoms in the cell.
inline const char* const kAtomsBeforeGlobalBlock = R"(data_NaCl
_cell_length_a 5.6402
_cell_length_b 5.6402
_cell_length_c 5.6402
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F m -3 m'
_symmetry_Int_Tables_number 225
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Na1 Na 0 0 0
Cl1 Cl 0.5 0.5 0.5

data_global
_journal_name_full 'Test Journal'
_publ_section_title
;
Rock salt, written for a test
;
loop_
_publ_author_name
'Author, A.'
'Author, B.'
)";

}  // namespace ciftest
