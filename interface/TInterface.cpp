#include "interface/TInterface.h"

#include <memory>

#include "core/FourCC.h"

void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count) {
  if (!atoms || count < 1) count = 0;
  object.inquiredAtom = nullptr;
  object.screenAtoms.reset();
  object.viewAtoms.reset();
  object.screenAtomCount = object.screenAtomCapacity = 0;
  if (count == 0) return;
  object.viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(count));
  object.screenAtoms = std::make_unique<SAtom[]>(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    object.viewAtoms[i] = atoms[i];
    SAtom& s = object.screenAtoms[i];
    s.atom = atoms[i];
    s.viewX = atoms[i].x, s.viewY = atoms[i].y, s.viewZ = atoms[i].z;
    s.viewIndex = i;
    s.drawingState = atoms[i].drawingState;
    s.crystal = &object;
  }
  object.screenAtomCount = object.screenAtomCapacity = count;
  object.SortScreenAtoms();
}

TInterface::TInterface() { objectType = FourCC("infc"); }

TCrossSection::TCrossSection() { objectType = FourCC("xsec"); }
