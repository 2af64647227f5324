#pragma once
// The kinds of structure file by their suffix. Opening, saving and reverting
// all pick the format here: the suffix must be the kind's own (in any case),
// so "x.dat" is no ".at" file and "x.pdbx" no PDB file.

#include <QString>

enum class TStructureFileKind { None, Structure, Cif, Xyz, Pdb, Ems };

// The kind whose suffix is the file's suffix ("at", "cif", "xyz", "pdb", "ems").
TStructureFileKind StructureFileKindOf(const QString& path);
// The kind's suffix without the dot; "" for None.
const char* StructureFileSuffix(TStructureFileKind kind);
