#pragma once
// The diagnostic dump of a CIF file: it is read against the program's CIF
// dictionaries and every data block, category, item and value is written to the
// log window.

#include <QString>

// Writes the dump of the CIF file at the path (messages for a missing dictionary,
// a missing file or a parse error).
void DumpCifFile(const QString& path);

// Lets the structure-file record ask for the dump (Option held while a CIF file
// opens); main calls it once.
void InstallCifDiagnosticDump();
