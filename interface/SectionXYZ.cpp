/*
 * Turns the visible atoms of a section into XYZ text, built whole in memory before the disk is
 * touched. The view centre and the file select atoms by the same two tests, visibility and not
 * repeating the front face, so a position function based on that centre matches the atoms written.
 */
#include "interface/SectionXYZ.h"

#include <QByteArray>
#include <QSaveFile>
#include <algorithm>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "interface/TSectionModel.h"

bool WrittenToXYZ(const SAtom& atom) {
  return atom.atom.occupancy > 0 && atom.drawingState != kDrawHidden && atom.drawingState != kDrawCut;
}

FPoint3D WrittenAtomsViewCentre(TSectionModel& model) {
  float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  for (int i = 0; i < model.screenAtomCount && model.screenAtoms; ++i) {
    const SAtom& s = model.screenAtoms[i];
    if (!WrittenToXYZ(s) || model.RepeatsFrontFace(s)) continue;
    any = true;
    const float p[3] = {float(s.viewX), float(s.viewY), float(s.viewZ)};
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
  }
  if (!any) return FPoint3D(0, 0, 0);
  return FPoint3D((low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2);
}

namespace {

const char* SymbolOf(TSectionModel& model, const SAtom& s) {
  const TAtom* record = model.ViewAtom(s.viewIndex);
  if (!record) record = &s.atom;
  // The record's own symbol comes first, then the element table by atomic number, and "X" when
  // both give null.
  if (record->symbol) return record->symbol;
  const char* symbol = ElementSymbol(record->atomicNumber);
  return symbol ? symbol : "X";
}

}  // namespace

bool WriteSectionXYZ(TSectionModel& model, const QString& path,
                     const std::function<FPoint3D(const SAtom&)>& position) {
  int count = 0;
  auto written = [&model](const SAtom& s) { return WrittenToXYZ(s) && !model.RepeatsFrontFace(s); };
  // The count must precede the atom lines, so a first pass adds 1 for each atom accepted; sharing
  // the predicate with the second pass keeps the two in agreement.
  for (int i = 0; i < model.screenAtomCount && model.screenAtoms; ++i) count += written(model.screenAtoms[i]);
  QByteArray text;
  text.reserve(64 + qsizetype(count) * 48);
  text += QByteArray::number(count) + "\nxyz-file\n";
  for (int i = 0; i < model.screenAtomCount && model.screenAtoms; ++i) {
    const SAtom& s = model.screenAtoms[i];
    if (!written(s)) continue;
    const FPoint3D p = position(s);
    text += SymbolOf(model, s);
    for (double v : {p.x, p.y, p.z}) {
      text += ' ';
      text += QByteArray::number(double(float(v)), 'f', 6);
    }
    text += '\n';
  }
  QSaveFile file(path);
  // The tests run in order and stop at the first failure. QSaveFile writes to a temporary file,
  // and without a successful commit() the old file stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    PutMessage(QStringLiteral("Could not write the XYZ file \"%1\": %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}
