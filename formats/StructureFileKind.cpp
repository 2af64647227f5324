/*
 * Links the file formats with their suffixes; the lookup by path compares against the strings of
 * the switch, so a new format needs both a case there and a place in the lookup list.
 */
#include "formats/StructureFileKind.h"

#include <QFileInfo>

const char* StructureFileSuffix(TStructureFileKind kind) {
  switch (kind) {
    case TStructureFileKind::Structure: return "at";
    case TStructureFileKind::Cif: return "cif";
    case TStructureFileKind::Xyz: return "xyz";
    case TStructureFileKind::Pdb: return "pdb";
    case TStructureFileKind::Ems: return "ems";
    case TStructureFileKind::None: break;
  }
  return "";
}

TStructureFileKind StructureFileKindOf(const QString& path) {
  // QFileInfo gives the part after the last dot, so "a.cif.at" counts as "at".
  const QString suffix = QFileInfo(path).suffix();
  for (TStructureFileKind kind : {TStructureFileKind::Structure, TStructureFileKind::Xyz, TStructureFileKind::Cif,
                                  TStructureFileKind::Pdb, TStructureFileKind::Ems})
    if (suffix.compare(QLatin1String(StructureFileSuffix(kind)), Qt::CaseInsensitive) == 0) return kind;
  return TStructureFileKind::None;
}
