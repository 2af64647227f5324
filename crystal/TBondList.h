#pragma once
// Bond definitions. A crystal object does not store single bonds: it keeps one
// definition per pair of elements and distance window ("Fe with O between 1.85
// and 2.21 A, drawn"), and the drawing bonds every two atoms whose elements and
// distance match a drawn definition.
//   TBondData  one definition
//   TBondList  the owned, indexed list of definitions of one crystal object
// The perception that derives the definitions from atoms is
// TCrystalObject::createBonds (crystal/TCrystalObject.h).

#include <cstdint>

#include "core/RGBColor.h"
#include "core/TListArray.h"

class TBondData {
 public:
  bool draw = true;
  RGBColorF colour;  // not used by the drawing (bonds take their atoms' colours); black
  float thickness;   // TCrystalObject::mBondThickness unless set
  short firstElement = 0;   // atomic number
  short secondElement = 0;  // atomic number
  float maximumDistance = 3.5f;  // Angstrom
  float minimumDistance = 0.5f;  // Angstrom

  TBondData();
  TBondData(const TBondData&) = default;
  TBondData& operator=(const TBondData&) = default;
  virtual ~TBondData() = default;

  // Same two elements in either order, and both distances within 0.001.
  bool operator==(const TBondData& other) const;
  bool operator!=(const TBondData& other) const { return !(*this == other); }
  // True when the definition joins elements za and zb (either order).
  bool Joins(int za, int zb) const {
    return (firstElement == za && secondElement == zb) || (firstElement == zb && secondElement == za);
  }
};

// Sort direction (formats/AtomData.h names its values); for the bond sorts
// 1 is ascending and 0 descending.
enum SortDirection : int;

class TBondList {
 public:
  TBondList();
  TBondList(const TBondList&) = delete;
  TBondList& operator=(const TBondList&) = delete;
  ~TBondList();

  // Takes ownership and appends (the definition gets the last index).
  void AddBond(TBondData* bond);
  // The definition at the index, null outside 0 .. count - 1. Reading the
  // indices 0, 1, 2 ... in order costs one step each.
  TBondData* GetBond(long index);
  int GetNumberOfBonds() const;
  // Removes and deletes; out-of-range indices do nothing.
  void DeleteBond(long index);
  // Removes and deletes the definition with that address (searching from the
  // last one backwards); the cursor returns to index 0.
  void DeleteBond(TBondData* bond);
  void DeleteAllBonds();
  // One log line per definition:
  // "%s - %s:  %.2f - %.2f draw: %s (R1+R2) = %.2f\n".
  void Print();
  // Appends a copy of every definition of another list, in order.
  void CopyFrom(TBondList& other);

  TListArray<TBondData>* bonds;  // owned
};

// Sorts n definitions of an array by ascending maximum distance (Shell sort,
// gap n/2 halved down to 1); fewer than 2 do nothing.
void SortBonds(TBondData* bonds, short n);
// Sorts the definitions first .. first + count - 1 of a list by maximum distance,
// ascending for direction 1, descending for 0 (Shell sort, whole definitions
// exchanged). Indices outside the list are ignored.
void SortBondsByLength(TBondList* list, int first, int count, SortDirection direction);
