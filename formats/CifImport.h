#pragma once
// The import of a CIF or mmCIF file through the CIF library into the
// structure-file record (TStrandelDataRec::InitializeFromCIFFile): the
// dictionaries, the choice of the data block, and the category handlers for
// the cell, the space group, the symmetry operations and the atom sites.

#include <QString>

class CifFile;
class CifItemValue;

// The folder that holds the dictionaries "ddl_core" and "cif_mm.dic". The
// application sets it at start-up (its CIF dictionary folder); until then it
// is the per-user application data location followed by "/cif".
void SetCifDictionaryFolder(const QString& folder);
QString CifDictionaryFolder();

// The value record of one row of one item, by indexes. 10054, 10053 or 10052
// (and *value unchanged) when the block, category or item index is out of
// range; otherwise the row's status (10051 for a row out of range).
int GetCifItemValue(CifFile* file, CifItemValue** value, int block, int category, int item, int row);
