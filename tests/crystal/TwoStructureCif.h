#pragma once
// CIF text of several data blocks, as journals and databases deposit them:
// rutile TiO2 (P 42/m n m, a = 4.5937, c = 2.9587 A, 2 Ti + 4 O in the cell),
// calcite CaCO3 (R -3 c on hexagonal axes, a = 4.9896, c = 17.061 A, Z = 6:
// 6 Ca + 6 C + 18 O in the cell) and a publication block without atoms.
// Kept in the sources, not as .cif files, so that the tests that walk every
// .cif fixture of one structure do not take them up.

namespace twocif {

inline const char* const kRutile = R"(data_rutile
_chemical_name_mineral            'Rutile'
_cell_length_a                    4.5937
_cell_length_b                    4.5937
_cell_length_c                    2.9587
_cell_angle_alpha                 90
_cell_angle_beta                  90
_cell_angle_gamma                 90
_symmetry_space_group_name_H-M    'P 42/m n m'
_symmetry_Int_Tables_number       136
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
  Ti1  Ti  0.00000  0.00000  0.00000  1.0
  O1   O   0.30478  0.30478  0.00000  1.0
)";

inline const char* const kCalcite = R"(data_calcite
_chemical_name_mineral            'Calcite'
_cell_length_a                    4.9896
_cell_length_b                    4.9896
_cell_length_c                    17.0610
_cell_angle_alpha                 90
_cell_angle_beta                  90
_cell_angle_gamma                 120
_symmetry_space_group_name_H-M    'R -3 c'
_symmetry_Int_Tables_number       167
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
  Ca1  Ca  0.00000  0.00000  0.00000  1.0
  C1   C   0.00000  0.00000  0.25000  1.0
  O1   O   0.25780  0.00000  0.25000  1.0
)";

inline const char* const kPublication = R"(data_publ
_publ_section_title
;
Two carbonate and oxide structures
;
_journal_name_full 'Test Journal'
_journal_year 2024
)";

}  // namespace twocif
