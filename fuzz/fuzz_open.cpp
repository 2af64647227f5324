// A structure file opened as File > Open does: the reader the suffix picks
// (FUZZ_SUFFIX: ".at", ".xyz", ".ems" through the structure-file record, ".cif"
// through the line-oriented CIF reader, every structure block of it as well,
// ".pdb" through the PDB model), then the crystal built from it. The record readers also get the bytes as a list of lines.
// A PDB text is also parsed in runs side by side, cut where the input says:
// the structure must be the one a single pass gives.
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"
#include "fuzz/FuzzSupport.h"

#include <QList>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("fuzz") + QStringLiteral(FUZZ_SUFFIX), data, size);
  std::unique_ptr<TCrystal> crystal(FromDocument(path));
  // The bonds a window's first paint makes (a crystal of few atoms has them already).
  if (crystal) crystal->CreateBonds();
  const char* suffix = FUZZ_SUFFIX;
  // File > Open reads a CIF file block by block: every structure it holds.
  if (std::strcmp(suffix, ".cif") == 0) std::vector<std::unique_ptr<TCrystal>> all = FromCifDocument(path);
  const CrystalInputFileType type = std::strcmp(suffix, ".at") == 0    ? kStructureFile
                                    : std::strcmp(suffix, ".xyz") == 0 ? kXYZFile
                                    : std::strcmp(suffix, ".ems") == 0 ? kEMSFile
                                                                       : kCIFFile;
  if (std::strcmp(suffix, ".pdb") == 0) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PDBStructure whole, parts;
    whole.readTextInParts(bytes, {});
    const qsizetype n = bytes.size();
    const qsizetype cut = n > 0 ? static_cast<qsizetype>(data[0]) * n / 256 : 0;
    parts.readTextInParts(bytes, {cut, n / 2, cut + n / 3});
    if (whole.toText() != parts.toText() || whole.records.size() != parts.records.size() ||
        whole.atoms.size() != parts.atoms.size() || whole.unreadLines != parts.unreadLines)
      std::abort();
    for (qsizetype i = 0; i < whole.records.size(); ++i)
      if (whole.records[i].index != parts.records[i].index || whole.records[i].kind != parts.records[i].kind) std::abort();
    TStrandelDataRec inFileOrder(&whole);
  }
  if (type != kCIFFile) {
    const QList<QString> lines =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(QLatin1Char('\n'));
    TStrandelDataRec record(lines, type);
  }
  return 0;
}
