// The interface's XYZ files.
#include "core/TAtom.h"
#include "interface/SectionXYZ.h"
#include "interface/TInterface.h"

bool TInterface::SaveAsXYZFile(const QString& path) {
  const float W2 = viewExtent[0] / 2, D2 = viewExtent[2] / 2;
  // The atom's record, not its turned view position: the file does not depend
  // on how the window happens to be rotated.
  return WriteSectionXYZ(*this, path, [this, W2, D2](const SAtom& s) {
    const TAtom* record = RecordOf(const_cast<SAtom&>(s));
    return FPoint3D(record->x - double(W2), record->y, record->z - double(D2));
  });
}

bool TInterface::SaveViewAsXYZFile(const QString& path) {
  const FPoint3D c = WrittenAtomsViewCentre(*this);
  return WriteSectionXYZ(*this, path,
                         [c](const SAtom& s) { return FPoint3D(s.viewX - c.x, s.viewY - c.y, s.viewZ - c.z); });
}
