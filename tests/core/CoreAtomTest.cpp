// Atom records: the copper default, copies that never share a polyhedron,
// bounded names, screen atoms, the counted atom array and the pointer list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "core/LargeArrays.h"
#include "core/TAtom.h"
#include "core/TCoordinationShape.h"
#include "core/TCrystalCoordinates.h"

namespace {

TEST(CoreElements, SymbolTableFollowsAtomicNumbers) {
  struct {
    int z;
    const char* symbol;
  } cases[] = {{1, "H"}, {6, "C"}, {14, "Si"}, {26, "Fe"}, {29, "Cu"}, {47, "Ag"}, {74, "W"},
               {79, "Au"}, {82, "Pb"}, {92, "U"}, {98, "Cf"}, {103, "Lr"}};
  for (const auto& c : cases) EXPECT_STREQ(ElementSymbol(c.z), c.symbol) << c.z;
  EXPECT_EQ(chemsymb[28], ElementSymbol(29));
  // atomno() answers -1 for an unknown symbol: such numbers give no entry.
  for (int z : {-1, 0, 104}) EXPECT_EQ(ElementSymbol(z), nullptr) << z;
}

TEST(CoreAtom, DefaultAtomIsCopper) {
  // Copper's covalent radius (1.32 A) and a copper colour, as the loader would set them.
  gCovRad[28] = 1.32f;
  gColors[28] = RGBColorF{47802.0f, 29555.0f, 13107.0f};
  TAtom a;
  EXPECT_EQ(a.symbol, chemsymb[28]);
  EXPECT_STREQ(a.symbol, "Cu");
  EXPECT_EQ(a.atomicNumber, 29);
  EXPECT_EQ(a.atomType, 1);
  EXPECT_EQ(a.x, 0.0);
  EXPECT_EQ(a.y, 0.0);
  EXPECT_EQ(a.z, 0.0);
  EXPECT_EQ(a.debyeWaller, 0.5);
  EXPECT_EQ(a.occupancy, 1.0);
  EXPECT_EQ(a.radius, static_cast<double>(1.32f));
  EXPECT_EQ(a.color, (RGBColorF{47802.0f, 29555.0f, 13107.0f}));
  EXPECT_EQ(a.drawingState, 0);
  EXPECT_EQ(a.visibility, 1.0f);
  EXPECT_EQ(a.basisIndex, -1);
  EXPECT_STREQ(a.name, "");
  EXPECT_EQ(a.coordinationShape, nullptr);
  gCovRad[28] = 0;
  gColors[28] = RGBColorF{};
}

TEST(CoreAtom, CopiesNeverTakeThePolyhedron) {
  {
    TAtom source;
    auto* shape = new TCoordinationShape(nullptr);
    source.coordinationShape.reset(shape);
    source.x = 0.25;
    source.SetName("1a");
    source.debyeWaller = 0.8;
    {
      TAtom copy(source);
      TAtom viaPointer(&source);
      TAtom assigned;
      assigned = source;
      for (const TAtom* c : {&copy, &viaPointer, &assigned}) {
        EXPECT_EQ(c->coordinationShape, nullptr);
        EXPECT_EQ(c->x, 0.25);
        EXPECT_EQ(c->debyeWaller, 0.8);
        EXPECT_STREQ(c->name, "1a");
      }
    }
    // Destroying the copies left the source's polyhedron (the sanitizer sees a
    // double delete otherwise, and a leak if the atom did not free it).
    EXPECT_EQ(source.coordinationShape.get(), shape);
    EXPECT_EQ(source.coordinationShape->vertices.GetCount(), 0);
  }
}

TEST(CoreAtom, PolyhedraAreDeletedWithTheirAtomWithoutACrystal) {
  // No crystal object exists in this program; the atom still frees its polyhedron
  // (the leak check would see it otherwise), and the array copy takes none.
  auto* atoms = new TAtom[2];
  atoms[0].coordinationShape = std::make_unique<TCoordinationShape>(nullptr);
  atoms[0].coordinationShape->AddVertex(TVector(1, 0, 0, 0));
  atoms[1] = atoms[0];
  EXPECT_EQ(atoms[1].coordinationShape, nullptr);
  SAtom screen;
  screen.atom.coordinationShape = std::make_unique<TCoordinationShape>(atoms[0].coordinationShape.get());
  EXPECT_EQ(screen.atom.coordinationShape->vertices.GetCount(), 1);
  delete[] atoms;
}

TEST(CoreAtom, NamesAreCopiedWithinTheField) {
  struct {
    const char* in;
    const char* stored;
  } cases[] = {{"", ""}, {"1", "1"}, {"12345", "12345"}, {"123456", "12345"},
               {"a_label_of_thirty_two_characters", "a_lab"}, {nullptr, ""}};
  for (const auto& c : cases) {
    TAtom a;
    std::memset(a.name, 'z', sizeof a.name);
    a.SetName(c.in);
    EXPECT_STREQ(a.name, c.stored);
  }
  static_assert(TAtom::kNameSize == 6, "the record keeps its 6-character name field");
}

TEST(CoreAtom, ScreenAtomCopiesAndState) {
  SAtom s;
  s.viewIndex = 5;
  s.viewZ = -2.5;
  s.screenX = 10;
  s.screenRadius = 7;
  s.atom.SetName("7");
  s.bounds = TRect(1, 1, 2, 2);
  SAtom t;
  t.sourceAtom = &s;
  t = s;
  EXPECT_EQ(t.viewIndex, 5);
  EXPECT_EQ(t.screenX, 10);
  EXPECT_EQ(t.screenRadius, 7);
  EXPECT_STREQ(t.atom.name, "7");
  EXPECT_EQ(t.bounds, TRect(0, 0, -1, -1));  // the object part is not copied
  EXPECT_EQ(t.sourceAtom, &s);
  EXPECT_EQ(t.drawDepth(), -2.5f);
  EXPECT_EQ(t.GetObjectType(), FourCC("tobj"));
  // Without a crystal only the screen atom changes.
  t.SetDrawingState(kDrawSelected);
  EXPECT_EQ(t.drawingState, kDrawSelected);
  EXPECT_EQ(t.atom.drawingState, kDrawSelected);
  RGBColorF red{65535, 0, 0};
  t.setColor(red);
  EXPECT_EQ(t.atom.color, red);
}

// A crystal object as core sees it: a view-atom table of eight records.
class TableStandIn : public TCrystalCoordinates {
 public:
  TAtom table[8];
  FPoint3D ConvertFromCrystalObjectABCToViewPoint(FPoint3D p) override { return p; }
  void ConvertFromCrystalObjectABCToViewVector(TVector&) override {}
  void ConvertFromCrystalObjectABCToXYZVector(TVector&) override {}
  FPoint3D ConvertFromCrystalObjectABCToXYZPoint(FPoint3D p) override { return p; }
  void ConvertFromRelativeABCCoordinatesToXYZCoordinates(TVector&) override {}
  TAtom* ViewAtom(int index) override { return index >= 0 && index < 8 ? &table[index] : nullptr; }
  QWidget* OwnerWindow() override { return nullptr; }
};

TEST(CoreAtom, ScreenAtomWritesThroughToTheViewAtoms) {
  TableStandIn crystal;
  TAtom* gTable = crystal.table;
  SAtom s;
  s.crystal = &crystal;
  s.viewIndex = 5;
  s.SetDrawingState(kDrawSelected);
  RGBColorF green{0, 65535, 0};
  s.setColor(green);
  EXPECT_EQ(gTable[5].drawingState, kDrawSelected);
  EXPECT_EQ(gTable[5].color, green);
  for (int i : {0, 4, 6}) EXPECT_EQ(gTable[i].drawingState, kDrawNormal);
  s.viewIndex = -1;  // negative index: the table stays as it is
  s.SetDrawingState(kDrawHidden);
  EXPECT_EQ(gTable[5].drawingState, kDrawSelected);
  EXPECT_EQ(s.drawingState, kDrawHidden);
  s.viewIndex = 9;  // past the table: nothing is written
  s.SetDrawingState(kDrawDimmed);
  for (int i = 0; i < 8; ++i) EXPECT_NE(gTable[i].drawingState, kDrawDimmed);
  s.viewIndex = 2;
  s.crystal = nullptr;  // no crystal: only the screen atom changes
  s.SetDrawingState(kDrawCut);
  EXPECT_EQ(gTable[2].drawingState, kDrawNormal);
}

TEST(CoreAtom, AtomListAndLinkedList) {
  {
    TAtomList list(4);
    EXPECT_EQ(list.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.atoms[i].atomicNumber, 29);
  }
  TAtomList empty;
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.atoms, nullptr);
  {
    // Made as copies of chosen atoms: every field as assignment copies it, the
    // name whole, no polyhedron. All 40 000 backwards: a list of more than
    // 4 MiB, in a block of its own.
    std::vector<TAtom> from(40000);
    for (size_t i = 0; i < from.size(); ++i) {
      from[i].atomicNumber = static_cast<int16_t>(1 + i % 90);
      from[i].atomType = static_cast<int32_t>(i);
      from[i].x = 0.25 * static_cast<double>(i);
      from[i].debyeWaller = 1.0 + static_cast<double>(i % 7);
      from[i].basisIndex = static_cast<int32_t>(i);
      from[i].SetName(i % 2 ? "CA" : "OXT12");
    }
    std::vector<long> which(from.size());
    for (size_t k = 0; k < which.size(); ++k) which[k] = static_cast<long>(which.size() - 1 - k);
    TAtomList copies(static_cast<long>(which.size()), from.data(), which.data());
    ASSERT_EQ(copies.count, static_cast<int64_t>(which.size()));
    for (size_t k = 0; k < which.size(); k += 997) {
      TAtom assigned;
      assigned = from[static_cast<size_t>(which[k])];
      const TAtom& copy = copies.atoms[k];
      EXPECT_EQ(copy.basisIndex, which[k]);
      EXPECT_EQ(copy.atomType, assigned.atomType);
      EXPECT_EQ(copy.atomicNumber, assigned.atomicNumber);
      EXPECT_EQ(copy.x, assigned.x);
      EXPECT_EQ(copy.debyeWaller, assigned.debyeWaller);
      EXPECT_EQ(std::memcmp(copy.name, assigned.name, TAtom::kNameSize), 0);
      EXPECT_EQ(copy.coordinationShape, nullptr);
    }
    EXPECT_STREQ(copies.atoms[0].name, "CA");
    EXPECT_STREQ(copies.atoms[39999].name, "OXT12");
  }

  TLinkedList l;
  int a = 1, b = 2, c = 3;
  l.AddListObject(&a);
  l.AddListObject(&b);
  l.AddListObject(&c);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.GetListObject(0), &c);  // the most recently added
  EXPECT_EQ(l.GetListObject(2), &a);
  EXPECT_EQ(l.GetListObject(3), nullptr);
  EXPECT_EQ(l.GetListObject(-1), nullptr);
  l.DeleteListObject(&b);
  EXPECT_EQ(l.count, 2);
  EXPECT_EQ(l.GetListObject(1), &a);
  l.DeleteListObject(&b);  // absent: nothing
  EXPECT_EQ(l.count, 2);
}

}  // namespace

// Large atom arrays come in huge-page-advised blocks: they must behave as any
// array (construction, destruction, element access at both ends) at every size.
TEST(LargeAtomArrays, BigAndSmallArraysConstructAndFreeTheirElements) {
  for (size_t n : {size_t(1), size_t(100), size_t(40000)}) {  // 40000 atoms: well above 4 MiB
    SCOPED_TRACE(n);
    std::unique_ptr<TAtom[]> atoms(new TAtom[n]);
    std::unique_ptr<SAtom[]> screen = std::make_unique<SAtom[]>(n);
    EXPECT_EQ(atoms[0].atomicNumber, 29);
    EXPECT_EQ(atoms[n - 1].basisIndex, -1);
    atoms[n - 1].SetName("Cu1");
    EXPECT_STREQ(atoms[n - 1].name, "Cu1");
    EXPECT_EQ(screen[n - 1].viewIndex, 0);
    screen[n - 1].atom.x = 0.25;
    EXPECT_EQ(screen[n - 1].atom.x, 0.25);
  }
  EXPECT_GE(sizeof(SAtom) * 40000, size_t(4) << 20);
}

TEST(LargeAtomArrays, BlocksFromFourMebibytesStartOnAHugePage) {
  void* big = NewLargeArray(size_t(5) << 20);
  void* small = NewLargeArray(64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % (uintptr_t(2) << 20), 0u);
  EXPECT_NE(small, nullptr);
  static_cast<char*>(big)[(size_t(5) << 20) - 1] = 1;  // the whole request is usable
  DeleteLargeArray(big);
  DeleteLargeArray(small);
}
