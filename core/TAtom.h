#pragma once
// Atom records:
//   TAtom       the atom record held in arrays (basis, unit-cell, view, clipboard atoms)
//   SAtom       the drawable screen atom: a TObject with its own TAtom, linked to its
//               entry of the owning crystal object's view-atom table
//   TAtomList   count plus an owned array of TAtom
//   TLinkedList a singly linked list of untyped pointers (newest first)
//
// A default TAtom is copper (Z = 29) and takes gCovRad[28] and gColors[28] from
// core/ElementTables.h (filled by the element-table loader).

#include <cstdint>
#include <memory>

#include "core/LargeArrays.h"
#include "core/RGBColor.h"
#include "core/TObject.h"

class TCoordinationShape;
class TCrystalCoordinates;

// Drawing-state codes: 0 normal, 1 selected, 2 marked (drawn like a selection),
// 3 dimmed, 4 outlined, 6 hidden (only the polyhedron is drawn), 7 cut (nothing drawn).
typedef int32_t DrawingState;
enum : int32_t {
  kDrawNormal = 0,
  kDrawSelected = 1,
  kDrawMarked = 2,
  kDrawDimmed = 3,
  kDrawOutlined = 4,
  kDrawHidden = 6,
  kDrawCut = 7
};

struct TAtom {
  static constexpr int kNameSize = 6;  // at most 5 characters and the NUL

  const char* symbol;  // points into chemsymb; element identity compares these pointers
  char name[kNameSize];
  int16_t atomicNumber = 29;
  int32_t atomType = 1;
  double x = 0, y = 0, z = 0;
  double debyeWaller = 0.5;
  // The source gave debyeWaller (a reader sets it); a default 0.5 that no file
  // gave is not written out as if it had been measured.
  bool debyeWallerGiven = false;
  double occupancy = 1.0;
  double radius;
  std::unique_ptr<TCoordinationShape> coordinationShape;  // never copied
  RGBColorF color;
  DrawingState drawingState = kDrawNormal;
  float visibility = 1.0f;
  int32_t basisIndex = -1;

  QUARVEL_LARGE_ARRAYS

  TAtom();
  explicit TAtom(const TAtom* source);
  TAtom(const TAtom& source);
  TAtom& operator=(const TAtom& source);
  ~TAtom();

  // Bounded copy of a label into name: at most kNameSize - 1 characters, always
  // NUL-terminated; a null text clears the name.
  void SetName(const char* text);
};

class SAtom : public TObject {
 public:
  SAtom* sourceAtom = nullptr;
  TAtom atom;
  double screenX = 0, screenY = 0, screenDepth = 0;
  double viewX = 0, viewY = 0, viewZ = 0;
  int32_t screenRadius = 0;
  int32_t viewIndex = 0;
  TCrystalCoordinates* crystal = nullptr;  // not owned
  DrawingState drawingState = kDrawNormal;

  QUARVEL_LARGE_ARRAYS

  SAtom() = default;
  SAtom(const SAtom& o) : TObject() { *this = o; }
  ~SAtom() override;
  // Copies the atom, viewIndex, positions, drawingState, screenRadius and crystal;
  // not the TObject part nor sourceAtom.
  SAtom& operator=(const SAtom& o);

  void SetDrawingState(DrawingState state);
  void setColor(RGBColorF& color);
  using TObject::Draw;
  void Draw(QPainter&) override {}
  void Draw(QWidget*) override {}
  float drawDepth() const override { return static_cast<float>(viewZ); }

 private:
  TAtom* TableEntry() const;
};

// Asks for the memory of a screen atom from its own atom to its end (for
// writing with forWrite = 1): what the view's passes over many screen atoms
// read and write of them, not the window-object part before it. Inlined by
// force: a call of prefetches alone counts as having no effect, and goes.
template <int forWrite = 0>
__attribute__((always_inline)) inline void PrefetchFromAtomOn(const SAtom& s) {
  const char* end = reinterpret_cast<const char*>(&s + 1);
  for (const char* at = reinterpret_cast<const char*>(&s.atom); at < end; at += 64) __builtin_prefetch(at, forWrite);
  __builtin_prefetch(end - 1, forWrite);
}

struct TAtomList {
  int64_t count = 0;
  TAtom* atoms = nullptr;

  TAtomList() = default;
  explicit TAtomList(long n);
  // n atoms, the k-th a copy of from[which[k]]: made
  // as copies straight away, not made as default atoms first and then
  // overwritten (a large entry has nearly as many types as atoms).
  TAtomList(long n, const TAtom* from, const long* which);
  TAtomList(const TAtomList&) = delete;
  TAtomList& operator=(const TAtomList&) = delete;
  ~TAtomList();
};

struct TEntry {
  void* object = nullptr;
  TEntry* next = nullptr;
  TEntry() = default;
  ~TEntry() { next = nullptr; }
};

class TLinkedList {
 public:
  int64_t count = 0;
  TEntry* head = nullptr;

  TLinkedList() = default;
  TLinkedList(const TLinkedList&) = delete;
  TLinkedList& operator=(const TLinkedList&) = delete;
  ~TLinkedList();
  TEntry* AddListObject(void* object);
  void DeleteListObject(void* object);
  // 0 is the most recently added; null out of range.
  void* GetListObject(int index) const;
};
