#pragma once
// The crystal editing dialogs answer the lower objects that ask for them
// (atom info, tag groups, element choice, unit-cell content...). The program
// installs them once, at start.

void InstallCrystalDialogs();

// Each group of dialogs installs its own answers.
void InstallCellDialogs();       // crystal data, basis atoms, atom table, operators
void InstallPickerDialogs();     // atom info, periodic table, space groups, tag group
void InstallViewDialogs();       // view, cell counts, bonds, sites, polyhedra, planes
void InstallStructureDialogs();  // randomise, bounds, preview, CIF blocks, cell content
