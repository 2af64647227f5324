/*
 * Reads a CIF file against two dictionaries and can write everything found to the log. All three
 * reads go into one CifFile, and their order matters: ddl_core becomes block 0, cif_mm.dic is read
 * against it and becomes block 1, and the user's file is read against that, so its data starts at
 * block 2. DumpCifFile performs this read and then walks the blocks; other callers can use the
 * read alone.
 */
#include "app/CifDump.h"

#include <QFile>
#include <cstdio>

#include "cif/CifFile.h"
#include "core/UserMessages.h"
#include "formats/CifImport.h"
#include "formats/TStrandelDataRec.h"

namespace {

// Goes by the stored length, not by a terminator, and decodes each byte as one Latin-1 character.
QString Text(const CifString& s) { return QString::fromLatin1(s._text ? s._text : "", static_cast<int>(s._length)); }

// Log lines are cut at 511 bytes, like every message of the dump.
void ReportLine(const QString& line) { Report(line.left(511)); }

// The index b counts from the start of the whole CifFile, dictionaries included, and is passed on
// as such to GetItemDataType.
void DumpBlock(CifFile& file, int b) {
  CifDataBlock& block = file._datablocks._data[b];
  ReportLine(QStringLiteral("Block Data Name: %1\n\n").arg(Text(block._datablockName)));
  const int categories = static_cast<int>(block._categories._count);
  ReportLine(QStringLiteral("\nNumber of categories: %1\n\n").arg(categories));
  for (int c = 0; c < categories; ++c) {
    CifCategory& category = block._categories._data[c];
    ReportLine(QStringLiteral("\nCategory # %1: %2\n").arg(c + 1).arg(Text(category._categoryName)));
    const int items = static_cast<int>(category._items._count);
    for (int k = 0; k < items; ++k) {
      CifDataItem& item = category._items._data[k];
      ReportLine(QStringLiteral("\t\t\t itemName: %1\t   itemKeyWord: %2\n\n").arg(Text(item._name), Text(item._keyword)));
      const int type = file.GetItemDataType(b, c, k);
      // Items of other types are listed by name and keyword only, without values.
      if (type != kCifText && type != kCifInteger && type != kCifReal) continue;
      ReVarCifArray<CifItemValue>* values = block.GetColumnItemValues(c, k);
      // A missing column counts as one with no rows.
      const int rows = values ? static_cast<int>(values->_count) : 0;
      for (int r = 0; r < rows; ++r) {
        const CifItemValue& value = values->_data[r];
        // snprintf cuts the line to fit and always terminates it. The temporary Latin-1 bytes live
        // until the call has finished.
        char line[512];
        if (type == kCifText)
          std::snprintf(line, sizeof line, "\t\t\t %d\t  %s\n", r + 1, Text(value._valueText).toLatin1().constData());
        else if (type == kCifInteger)
          std::snprintf(line, sizeof line, "\t\t\t %d\t  %d\n", r + 1, static_cast<int>(value._value.intVal));
        else
          std::snprintf(line, sizeof line, "\t\t\t %d\t  %f\n", r + 1, static_cast<double>(static_cast<float>(value._value.realVal)));
        Report(line);
      }
    }
  }
}

// A checked read merges rows that repeat a category key into the row before
// them; the warnings that say so would stay in the blocks unseen.
void TellMergedRows(const CifFile& file, const QString& path) {
  int merged = 0;
  // Blocks 0 and 1 are the dictionaries, whose warnings don't concern the user's file.
  for (unsigned int b = 2; b < file._datablocks._count; ++b) {
    const CifDataBlock& block = file._datablocks._data[b];
    for (unsigned int k = 0; k < block._warnings._count; ++k) {
      const CifString& w = block._warnings._data[k];
      const QString line = QString::fromLatin1(w._text ? w._text : "", static_cast<int>(w._length));
      if (!line.contains(QLatin1String("Duplicate key values"))) continue;
      ++merged;
      ReportLine(line + QLatin1Char('\n'));
    }
  }
  // The user gets one message however many warnings were logged.
  if (merged)
    PutMessage(QStringLiteral("Rows of the file %1 repeat the key of an earlier row and were merged into it; the log "
                              "lists the %2 warnings.")
                   .arg(path)
                   .arg(merged)
                   .left(511));
}

}  // namespace

bool ReadCifAgainstDictionaries(CifFile& file, const QString& path, bool openLog, int check) {
  const QString folder = CifDictionaryFolder();
  // Tested before any read, so that an absent dictionary is told apart from one that doesn't
  // parse.
  if (!QFile::exists(folder + QStringLiteral("/ddl_core"))) {
    PutMessage("The CIF Dictionary File is not installed!");
    return false;
  }
  if (openLog) OpenLogWindow();
  // The first dictionary is read against none. The count test guarantees that block 0 exists
  // before its name is used in the next read.
  if (file.ReadFile(QFile::encodeName(folder + QStringLiteral("/ddl_core")).constData(), nullptr, 1) != 1 ||
      file._datablocks._count < 1) {
    PutMessage("Missing CIF Core Dictionary file ddl_core");
    return false;
  }
  // Here the count must reach 2, as the name of block 1 is needed to read the user's file.
  if (file.ReadFile(QFile::encodeName(folder + QStringLiteral("/cif_mm.dic")).constData(),
                    file._datablocks._data[0]._datablockName._text, 1) != 1 ||
      file._datablocks._count < 2) {
    PutMessage("Missing CIF Dictionary file cif_mm.dic");
    return false;
  }
  if (!openLog) ReportLine(QStringLiteral("Attempting to read file %1\n").arg(path));
  if (!QFile::exists(path)) {
    PutMessage(QStringLiteral("The file %1 is not found").arg(path).left(511));
    return false;
  }
  int read = 0;
  try {
    // This read can throw a message as a C string; it is shown to the user and treated as a
    // failure.
    read = file.ReadFile(QFile::encodeName(path).constData(), file._datablocks._data[1]._datablockName._text, check);
  } catch (const char* thrown) {
    PutMessage(thrown);
    return false;
  }
  if (read != 1) {
    PutMessage(QStringLiteral("Parse error in file %1").arg(path).left(511));
    file.PrintDiagnostics();
    return false;
  }
  if (check) TellMergedRows(file, path);
  return true;
}

void DumpCifFile(const QString& path) {
  CifFile file;
  if (!ReadCifAgainstDictionaries(file, path, true, 0)) return;
  const int blocks = static_cast<int>(file._datablocks._count);
  // The two dictionary blocks are left out of the count.
  ReportLine(QStringLiteral("\nNumber of data blocks: %1\n\n").arg(blocks - 2));
  for (int b = 2; b < blocks; ++b) DumpBlock(file, b);
}

void InstallCifDiagnosticDump() { gCifDiagnosticDump = &DumpCifFile; }
