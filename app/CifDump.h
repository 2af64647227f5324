#pragma once
// The diagnostic dump of a CIF file: it is read against the program's CIF
// dictionaries and every data block, category, item and value is written to the
// log window.

#include <QString>

class CifFile;

// Reads the program's CIF dictionaries and then the CIF file at the path
// against them (blocks 2 and up are the file's). False after telling the user
// what was missing or did not parse. The dump opens the log window first; the
// structure opener logs the attempt instead.
bool ReadCifAgainstDictionaries(CifFile& file, const QString& path, bool openLog, int check);

// Writes the dump of the CIF file at the path (messages for a missing dictionary,
// a missing file or a parse error).
void DumpCifFile(const QString& path);

// Lets the structure-file record ask for the dump (Option held while a CIF file
// opens); main calls it once.
void InstallCifDiagnosticDump();
