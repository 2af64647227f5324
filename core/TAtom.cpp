#include "core/TAtom.h"

#include <cstring>
#include <new>

#include "core/ElementTables.h"
#include "core/TCoordinationShape.h"
#include "core/TCrystalCoordinates.h"
#include "core/HeadList.h"


namespace {
constexpr int kCopper = 29;
}

TAtom::TAtom()
    : symbol(chemsymb[kCopper - 1]),
      radius(static_cast<double>(gCovRad[kCopper - 1])),
      color(gColors[kCopper - 1]) {
  name[0] = 0;
}

TAtom::TAtom(const TAtom* source) : TAtom(*source) {}

TAtom::TAtom(const TAtom& s)
    : symbol(s.symbol),
      atomicNumber(s.atomicNumber),
      atomType(s.atomType),
      x(s.x), y(s.y), z(s.z),
      debyeWaller(s.debyeWaller),
      debyeWallerGiven(s.debyeWallerGiven),
      occupancy(s.occupancy),
      radius(s.radius),
      coordinationShape(nullptr),
      color(s.color),
      drawingState(s.drawingState),
      visibility(s.visibility),
      basisIndex(s.basisIndex) {
  // The whole buffer, as assignment copies it (the text cut at kNameSize - 1).
  std::memcpy(name, s.name, kNameSize);
  name[kNameSize - 1] = 0;
}

TAtom& TAtom::operator=(const TAtom& s) {
  if (this == &s) return *this;
  symbol = s.symbol;
  // The whole buffer at once (as SetName would leave it, the text cut at kNameSize - 1).
  std::memcpy(name, s.name, kNameSize);
  name[kNameSize - 1] = 0;
  atomicNumber = s.atomicNumber;
  atomType = s.atomType;
  x = s.x;
  y = s.y;
  z = s.z;
  debyeWaller = s.debyeWaller;
  debyeWallerGiven = s.debyeWallerGiven;
  occupancy = s.occupancy;
  radius = s.radius;
  // The target keeps its own polyhedron: the copy never takes the source's.
  color = s.color;
  drawingState = s.drawingState;
  visibility = s.visibility;
  basisIndex = s.basisIndex;
  return *this;
}

TAtom::~TAtom() = default;

void TAtom::SetName(const char* text) {
  if (text == name) return;
  name[0] = 0;
  if (!text) return;
  size_t n = ::strnlen(text, kNameSize - 1);
  std::memmove(name, text, n);
  name[n] = 0;
}

// ---- SAtom

SAtom::~SAtom() {
  // The embedded atom's destructor deletes its polyhedron.
}

SAtom& SAtom::operator=(const SAtom& o) {
  if (this == &o) return *this;
  atom = o.atom;
  viewIndex = o.viewIndex;
  screenX = o.screenX;
  screenY = o.screenY;
  screenDepth = o.screenDepth;
  viewX = o.viewX;
  viewY = o.viewY;
  viewZ = o.viewZ;
  drawingState = o.drawingState;
  screenRadius = o.screenRadius;
  crystal = o.crystal;
  return *this;
}

TAtom* SAtom::TableEntry() const {
  if (!crystal || viewIndex < 0) return nullptr;
  return crystal->ViewAtom(viewIndex);
}

void SAtom::SetDrawingState(DrawingState state) {
  drawingState = state;
  atom.drawingState = state;
  if (TAtom* entry = TableEntry()) entry->drawingState = state;
}

void SAtom::setColor(RGBColorF& c) {
  atom.color = c;
  if (TAtom* entry = TableEntry()) entry->color = c;
}

// ---- TAtomList

// The records live in a block of their own, made and destroyed here (so that
// they can be made as copies without being made as default records first).
TAtomList::TAtomList(long n) {
  if (n <= 0) return;
  atoms = static_cast<TAtom*>(NewLargeArray(static_cast<size_t>(n) * sizeof(TAtom)));
  for (; count < n; ++count) new (&atoms[count]) TAtom();
}

TAtomList::TAtomList(long n, const TAtom* from, const long* which) {
  if (n <= 0) return;
  atoms = static_cast<TAtom*>(NewLargeArray(static_cast<size_t>(n) * sizeof(TAtom)));
  for (; count < n; ++count) new (&atoms[count]) TAtom(from[which[count]]);
}

TAtomList::~TAtomList() {
  // The records from the last to the first, as an array delete destroys them.
  while (count > 0) atoms[--count].~TAtom();
  DeleteLargeArray(atoms);
  atoms = nullptr;
}

// ---- TLinkedList

TLinkedList::~TLinkedList() { HeadList::FreeAll(head, count); }

TEntry* TLinkedList::AddListObject(void* object) {
  TEntry* e = HeadList::PushFront(head, count);
  e->object = object;
  return e;
}

void TLinkedList::DeleteListObject(void* object) {
  delete HeadList::Unlink(head, count, [object](TEntry* e) { return e->object == object; });
}

void* TLinkedList::GetListObject(int index) const {
  TEntry* e = HeadList::At(head, count, index);
  return e ? e->object : nullptr;
}
