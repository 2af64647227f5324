#pragma once
// Opening a structure file as a crystal: the one road from a path to a crystal
// that File > Open, the recent files, the desktop, the command line and Revert
// share. The suffix picks the reader (formats/StructureFileKind.h): ".at",
// ".xyz" and ".ems" through the structure-file record, ".cif" through the
// line-oriented CIF reader, ".pdb" through the PDB model. Windows are the
// caller's to open.

#include <QString>
#include <memory>
#include <vector>

class TCrystal;

// The new crystal (owned by the caller), named after the file's base name and
// remembering the file; null for an empty path, an unreadable file ("Unable to
// open file" with the reason), a suffix of none of the five kinds (silently), or
// a file whose reader gave up (the reader's message has been shown). A failure
// while building shows "Encountered an error reading the file %s" with the path
// and gives null.
TCrystal* FromDocument(const QString& path);

// The structures of a CIF file: one data block that lists atom sites (beside
// publication blocks or not) gives one crystal as FromDocument does; several
// give one crystal per such block, in file order, each named after its block
// and with no file of its own. The Log names the blocks read when the file has
// more than one. Empty when nothing could be read (the reason was shown).
std::vector<std::unique_ptr<TCrystal>> FromCifDocument(const QString& path);
