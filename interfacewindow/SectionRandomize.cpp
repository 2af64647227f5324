/*
 * Shifts atoms of a section model at random while keeping minimum distances. A first pass gathers
 * the model records behind the shown screen atoms, a second marks which of them the selection
 * picks, and the main loop then tries new positions for the marked ones. Positions are written
 * straight into the records, so the view atoms are refreshed once at the end.
 */
#include "interfacewindow/SectionRandomize.h"

#include <QPointF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/Random.h"
#include "core/UserMessages.h"
#include "crystal/RandomizeData.h"
#include "crystal/TCrystal.h"
#include "drawing/TAreaSelection.h"
#include "interface/TSectionModel.h"

namespace {

// An occupancy of 0 still counts as shown; a negative one does not.
bool Shown(const SAtom& s) {
  return s.drawingState != kDrawCut && s.drawingState != kDrawHidden && s.atom.occupancy >= 0;
}

// The record behind a screen atom, where the 3D selections look for it.
FPoint3D RecordPosition(TSectionModel& model, const SAtom& s) {
  TAtom* rec = model.ViewAtom(s.viewIndex);
  return rec ? FPoint3D(float(rec->x), float(rec->y), float(rec->z)) : FPoint3D(float(s.viewX), float(s.viewY), float(s.viewZ));
}

using Test = std::function<bool(SAtom&)>;

// The returned test keeps a reference to the model and the bare volume pointer, so it must not
// outlive either.
Test VolumeTest(TSectionModel& model, TArea3DSelection* volume, bool inside) {
  return [&model, volume, inside](SAtom& s) {
    FPoint3D p = RecordPosition(model, s);
    return volume->IsInside(p, false) == inside;
  };
}

Test AreaTest(TAreaSelection* area, bool inside) {
  return [area, inside](SAtom& s) {
    QPointF at(s.screenX, s.screenY);
    return area->IsInside(at, true) == inside;
  };
}

}  // namespace

void RandomizeAtoms(TSectionModel& model, const RandomizeData& data, TArea3DSelection* volume, TAreaSelection* area) {
  Test chosen = [](SAtom&) { return true; };
  if (volume) chosen = VolumeTest(model, volume, data.inside);
  else if (area) chosen = AreaTest(area, data.inside);
  std::vector<TAtom*> records;
  for (int i = 0; i < model.screenAtomCount; ++i) {
    SAtom& s = model.screenAtoms[i];
    if (!Shown(s)) continue;
    if (TAtom* rec = model.ViewAtom(s.viewIndex)) records.push_back(rec);
  }
  // Runs parallel to records: this loop must skip the same atoms as the one above, or k would mark
  // the wrong record.
  std::vector<bool> move(records.size(), false);
  {
    size_t k = 0;
    for (int i = 0; i < model.screenAtomCount; ++i) {
      SAtom& s = model.screenAtoms[i];
      if (!Shown(s) || !model.ViewAtom(s.viewIndex)) continue;
      move[k++] = chosen(s);
    }
  }
  // A neighbour further off than this along one axis skips the distance test, so it must not be
  // below any pair's distance.
  const double reach = data.LargestDistance();
  int failures = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!move[i]) continue;
    TAtom& a = *records[i];
    const double x0 = a.x, y0 = a.y, z0 = a.z;
    bool placed = false;
    for (int attempt = 0; attempt < std::max(1, data.maxAttempts) && !placed; ++attempt) {
      // Offsets start from the original position, so failed attempts do not add up. With amplitude
      // 0.5, a draw of 0.75 shifts x by 0.25.
      const double x = x0 + data.amplitude * (2 * Random::uniform() - 1);
      const double y = y0 + data.amplitude * (2 * Random::uniform() - 1);
      const double z = z0 + data.amplitude * (2 * Random::uniform() - 1);
      placed = true;
      // Atoms handled earlier count at their new positions, later ones at their old.
      for (size_t j = 0; j < records.size() && placed; ++j) {
        if (j == i) continue;
        const TAtom& b = *records[j];
        const double dx = b.x - x, dy = b.y - y, dz = b.z - z;
        if (std::fabs(dx) > reach || std::fabs(dy) > reach || std::fabs(dz) > reach) continue;
        const double d = data.DistanceBetween(a.atomicNumber, b.atomicNumber);
        if (dx * dx + dy * dy + dz * dz < d * d) placed = false;
      }
      if (placed) {
        a.x = x;
        a.y = y;
        a.z = z;
      }
    }
    if (!placed) ++failures;
  }
  if (failures > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "There were %d failures to place atoms at required distance in %d attempts\n",
                  failures, data.maxAttempts);
    Report(text);
  }
  model.UpdateViewAtoms();
}
