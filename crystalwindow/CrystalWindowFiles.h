#pragma once
// The file side of the crystal window shared by its commands and its tests:
// the structure formats by file suffix, the writing of one format to a path,
// the closing question, and printing onto a printer that is already set up.

#include <QString>

#include "formats/StructureFileKind.h"

class QPagedPaintDevice;
class TCrystalWindow;

// The formats the window writes and reads back, picked by the one suffix rule
// of StructureFileKindOf.
using TCrystalFileType = TStructureFileKind;
// The first of the save dialogs' filters ("Pellum/Quarvel Structure File",
// "CIF File", "XYZ File", "PDB File") that the chosen filter contains.
TCrystalFileType CrystalFileTypeOfFilter(const QString& filter);
// `path` with its last suffix replaced by the type's, unless it has it already.
QString PathWithTypeSuffix(const QString& path, TCrystalFileType type);

// "The Crystal '<name>'\nhas been modified.\nDo you want to save your changes?"
QString SaveChangesQuestion(const QString& crystalName);

// Paints the window's view onto the printer's page, centred and scaled to fit.
void PrintCrystalWindow(TCrystalWindow& window, QPagedPaintDevice& printer);
