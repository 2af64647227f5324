#pragma once
// Opening a structure file as a crystal by its suffix, through the
// structure-file record: ".at" (and any suffix containing "at"), ".xyz", ".cif"
// (through the CIF library) and "ems". Windows are the application's to open.

#include <QString>

class TCrystal;

// The new crystal (owned by the caller), named after the file's base name and
// remembering the file; null for an empty path, a suffix of none of the four
// kinds (silently), or a file whose reader gave up (the reader's message has
// been shown). A failure while building shows "Encountered an error reading
// the file %s" with the path and gives null.
TCrystal* FromDocument(const QString& path);
