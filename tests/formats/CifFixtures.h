#pragma once
// CIF files as users bring them, written after published structures (the source
// of the numbers is given with each). Shared by the reader tests and the crystal
// tests; each expects a cell, a space group and the number of atoms in one unit
// cell after symmetry images on faces and special positions are merged (the sum
// of the Wyckoff multiplicities).

struct CifFixture {
  const char* name;
  const char* text;
  int spaceGroup;
  double a, b, c, alpha, beta, gamma;
  int basisSites;  // sites read (hydrogens added later not counted)
  int cellAtoms;   // atoms in the unit cell after merging
};

// Rutile TiO2, P 42/m n m (136): a = 4.5937, c = 2.9587 A, O x = 0.3048
// (Burdett et al., J. Am. Chem. Soc. 109 (1987) 3639). Ti 2a + O 4f = 6.
// Written the way the Crystallography Open Database writes files: operator loop
// with an id column, uncertainties, U_iso.
inline const char* const kRutileCod = R"CIF(#------------------------------------------------------------------------------
#$Date: 2016-02-13 $
data_9004141
loop_
_publ_author_name
'Burdett, J. K.'
'Hughbanks, T.'
_publ_section_title
;
 Structural-electronic relationships in inorganic solids: powder neutron
 diffraction studies of the rutile and anatase polymorphs of titanium dioxide
 at 15 and 295 K
_atom_site_label this line is prose, not a tag
loop_
;
_journal_name_full               'Journal of the American Chemical Society'
_chemical_formula_sum            'O2 Ti'
_space_group_IT_number           136
_symmetry_space_group_name_Hall  '-P 4n 2n'
_symmetry_space_group_name_H-M   'P 42/m n m'
_cell_angle_alpha                90
_cell_angle_beta                 90
_cell_angle_gamma                90
_cell_formula_units_Z            2
_cell_length_a                   4.5937(2)
_cell_length_b                   4.5937(2)
_cell_length_c                   2.9587(1)
_cell_volume                     62.435
loop_
_space_group_symop_id
_space_group_symop_operation_xyz
1 x,y,z
2 -x,-y,z
3 1/2-y,1/2+x,1/2+z
4 1/2+y,1/2-x,1/2+z
5 1/2-x,1/2+y,1/2-z
6 1/2+x,1/2-y,1/2-z
7 y,x,-z
8 -y,-x,-z
9 -x,-y,-z
10 x,y,-z
11 1/2+y,1/2-x,1/2-z
12 1/2-y,1/2+x,1/2-z
13 1/2+x,1/2-y,1/2+z
14 1/2-x,1/2+y,1/2+z
15 -y,-x,z
16 y,x,z
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Ti1 Ti 0.00000 0.00000 0.00000 0.00380(10)
O1 O 0.30478(6) 0.30478(6) 0.00000 0.00510(10)
)CIF";

// Wurtzite ZnO, P 63 m c (186): a = 3.2498, c = 5.2066 A, u = 0.3819
// (Kisi & Elcombe, Acta Cryst. C45 (1989) 1867). Zn 2b + O 2b = 4.
// Written the way ICSD exports: charged type symbols, Wyckoff columns, 1/3 and
// 2/3 as four decimals, quoted operators with blanks, B_iso, occupancy "1.".
inline const char* const kZincOxideIcsd = R"CIF(data_26170-ICSD
_database_code_ICSD 26170
_chemical_name_systematic 'Zinc oxide'
_chemical_formula_structural 'Zn O'
_chemical_formula_sum 'O1 Zn1'
_cell_length_a 3.2498(1)
_cell_length_b 3.2498(1)
_cell_length_c 5.2066(2)
_cell_angle_alpha 90.
_cell_angle_beta 90.
_cell_angle_gamma 120.
_cell_volume 47.62
_cell_formula_units_Z 2
_symmetry_space_group_name_H-M 'P 63 m c'
_symmetry_Int_Tables_number 186
loop_
_symmetry_equiv_pos_site_id
_symmetry_equiv_pos_as_xyz
1 'x, x-y, z'
2 '-x+y, y, z'
3 '-y, -x, z'
4 '-x+y, -x, z'
5 '-y, x-y, z'
6 'x-y, x, z+1/2'
7 '-x, -x+y, z+1/2'
8 'x-y, -y, z+1/2'
9 'y, x, z+1/2'
10 '-x, -y, z+1/2'
11 'y, -x+y, z+1/2'
12 'x, y, z'
loop_
_atom_type_symbol
_atom_type_oxidation_number
Zn2+ 2
O2- -2
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_symmetry_multiplicity
_atom_site_Wyckoff_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_B_iso_or_equiv
_atom_site_occupancy
_atom_site_attached_hydrogens
Zn1 Zn2+ 2 b 0.3333 0.6667 0 0.52(1) 1. 0
O1 O2- 2 b 0.3333 0.6667 0.3819(2) 0.60(2) 1. 0
#End of TTdata_26170-ICSD
)CIF";

// Spinel MgAl2O4, F d -3 m in origin choice 2 (227): a = 8.0832 A, O u = 0.2624
// (Finger, Hazen & Hofmeister, Phys. Chem. Minerals 13 (1986) 215).
// Mg 8a + Al 16d + O 32e = 56. Only the IT number and the H-M symbol with its
// setting: the operators come from the space-group table.
inline const char* const kSpinelOrigin2 = R"CIF(data_spinel
_chemical_formula_sum 'Al2 Mg O4'
_space_group_IT_number 227
_space_group_name_H-M_alt 'F d -3 m :2'
_cell_length_a 8.0832(2)
_cell_length_b 8.0832(2)
_cell_length_c 8.0832(2)
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
_atom_site_U_iso_or_equiv
Mg1 Mg 0.125 0.125 0.125 1 0.0050(2)
Al1 Al 0.5 0.5 0.5 1 0.0045(2)
O1 O 0.2624(1) 0.2624(1) 0.2624(1) 1 0.0060(2)
)CIF";

// Silicon, diamond structure, a = 5.43102 A (the lattice-parameter standard),
// Si on 8a at 1/8,1/8,1/8 of origin choice 2; only the Hall symbol names the
// group. 8 atoms.
inline const char* const kSiliconHallOnly = R"CIF(data_Si
_chemical_formula_sum Si
_space_group_name_Hall '-F 4vw 2vw 3'
_cell_length_a 5.43102
_cell_length_b 5.43102
_cell_length_c 5.43102
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Si1 0.125 0.125 0.125
)CIF";

// Rock salt NaCl, F m -3 m (225), a = 5.6402 A (Walker et al., Am. Mineral. 89
// (2004) 204). Na 4a + Cl 4b = 8. Only the IT number, values on the line after
// their tags, labels that carry the element (no type column).
inline const char* const kRockSaltNumberOnly = R"CIF(data_NaCl
_symmetry_Int_Tables_number 225
_cell_length_a
5.6402
_cell_length_b 5.6402
_cell_length_c 5.6402
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Na1 0 0 0
Cl1 0.5 0.5 0.5
)CIF";

// Calcite CaCO3, R -3 c on hexagonal axes (167): a = 4.9896, c = 17.0610 A,
// O x = 0.2578 (Maslen et al., Acta Cryst. B51 (1995) 929).
// Ca 6b + C 6a + O 18e = 30.
inline const char* const kCalciteHexagonal = R"CIF(data_calcite
_chemical_formula_sum 'C Ca O3'
_space_group_IT_number 167
_symmetry_space_group_name_H-M 'R -3 c :H'
_cell_length_a 4.9896(2)
_cell_length_b 4.9896(2)
_cell_length_c 17.0610(11)
_cell_angle_alpha 90.0
_cell_angle_beta 90.0
_cell_angle_gamma 120.0
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Ca1 Ca 0.0 0.0 0.0 0.0087(1)
C1 C 0.0 0.0 0.25 0.0095(2)
O1 O 0.25776(7) 0.0 0.25 0.0142(2)
)CIF";

// Corundum Al2O3 on rhombohedral axes, R -3 c (167): a_R = 5.1284 A, alpha =
// 55.28 deg (from a = 4.7589, c = 12.991 A; Lewis et al., Z. Kristallogr. 162
// (1983) 1); Al 4c at x = 0.3523, O 6e at x = 0.5564 (= 0.3064 + 1/4).
// Al 4 + O 6 = 10 in the primitive cell.
inline const char* const kCorundumRhombohedral = R"CIF(data_corundum_R
_space_group_IT_number 167
_symmetry_space_group_name_H-M 'R -3 c :R'
_cell_length_a 5.1284
_cell_length_b 5.1284
_cell_length_c 5.1284
_cell_angle_alpha 55.28
_cell_angle_beta 55.28
_cell_angle_gamma 55.28
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Al1 Al 0.3523 0.3523 0.3523
O1 O 0.5564 -0.0564 0.25
)CIF";

// Disordered Cu3Au above its ordering temperature, F m -3 m (225), a = 3.7477 A
// (Pearson's handbook value): one 4a site shared by Cu (0.75) and Au (0.25).
// 4 Cu + 4 Au records on the 4 lattice points.
inline const char* const kCopperGoldPartial = R"CIF(data_Cu3Au_disordered
_space_group_IT_number 225
_space_group_name_H-M_alt 'F m -3 m'
_cell_length_a 3.7477
_cell_length_b 3.7477
_cell_length_c 3.7477
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Cu1 Cu 0 0 0 0.75
Au1 Au 0 0 0 0.25
)CIF";

// Ethane C2H6 in P 21/n (14, unique axis b, written with its operators): the
// low-temperature cell a = 4.226, b = 5.623, c = 5.845 A, beta = 90.41 deg (van
// Nes & Vos, Acta Cryst. B34 (1978) 1947); the carbon placed so that the C-C
// bond across the inversion centre is 1.53 A. Each carbon carries three riding
// hydrogens: 4 C + 12 H = 16.
inline const char* const kEthaneHydrogens = R"CIF(data_ethane
_symmetry_space_group_name_H-M 'P 1 21/n 1'
_symmetry_cell_setting monoclinic
_cell_length_a 4.226
_cell_length_b 5.623
_cell_length_c 5.845
_cell_angle_alpha 90
_cell_angle_beta 90.41
_cell_angle_gamma 90
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
-x+1/2,y+1/2,-z+1/2
-x,-y,-z
x+1/2,-y+1/2,z+1/2
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
_atom_site_attached_hydrogens
C1 C 0.1244 0.0829 0.0518 0.045 3
)CIF";

inline const CifFixture kCifFixtures[] = {
    {"rutile COD", kRutileCod, 136, 4.5937, 4.5937, 2.9587, 90, 90, 90, 2, 6},
    {"zincite ICSD", kZincOxideIcsd, 186, 3.2498, 3.2498, 5.2066, 90, 90, 120, 2, 4},
    {"spinel origin 2", kSpinelOrigin2, 227, 8.0832, 8.0832, 8.0832, 90, 90, 90, 3, 56},
    {"silicon Hall only", kSiliconHallOnly, 227, 5.43102, 5.43102, 5.43102, 90, 90, 90, 1, 8},
    {"rock salt number only", kRockSaltNumberOnly, 225, 5.6402, 5.6402, 5.6402, 90, 90, 90, 2, 8},
    {"calcite hexagonal", kCalciteHexagonal, 167, 4.9896, 4.9896, 17.0610, 90, 90, 120, 3, 30},
    {"corundum rhombohedral", kCorundumRhombohedral, 167, 5.1284, 5.1284, 5.1284, 55.28, 55.28, 55.28, 2, 10},
    {"Cu3Au partial occupancy", kCopperGoldPartial, 225, 3.7477, 3.7477, 3.7477, 90, 90, 90, 2, 8},
    {"ethane hydrogens", kEthaneHydrogens, 14, 4.226, 5.623, 5.845, 90, 90.41, 90, 1, 16},
};
