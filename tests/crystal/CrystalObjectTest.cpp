// The crystal object base and the crystal's lifecycle: names, screen-atom
// sorting and sizing, display rotations, conversions, the default crystal,
// copies, the atom clipboard and the checks that report instead of exiting.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/TObjectList.h"
#include "core/TCoordinationShape.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystal/TUnitCell.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Exercises the crystal object base and the crystal built on it by setting public fields, running
// one step and comparing with numbers worked out by hand. The base tests fill in screen atoms,
// scale and origin themselves and need no lattice, while the crystal tests start from MakeCrystal
// and go on through symmetry, view and update calls. Reported messages are read back from
// ScriptedMessages. Several tests destroy the source of a copy before looking at the copy, so that
// anything still shared between the two would show.
TEST(CrystalObject, NameSetsTheDnaFlagAndTheOutlineSwitch) {
  struct Case {
    const char* name;
    bool dna;
  };
  // The match ignores letter case and takes "dna" anywhere in the name, so "Dnase" counts although
  // it names a protein. An empty name does not count.
  const Case cases[] = {{"Cu", false}, {"my dna helix", true}, {"B-DNA", true}, {"Dnase", true}, {"", false}};
  for (const Case& c : cases) {
    TCrystalObject object;
    object.SetName(c.name);
    EXPECT_EQ(object.isDNA, c.dna) << c.name;
    EXPECT_EQ(object.drawUnitCellOutline, !c.dna) << c.name;
    EXPECT_STREQ(object.name, c.name);
  }
}

// Nucleotide residues in the kept PDB records mark a structure as DNA whatever
// its name, and hide its cell outline, however many atoms the crystal has.
TEST(CrystalObject, NucleotideRecordsMarkTheCrystalAsDna) {
  struct Case {
    const char* residue;
    bool dna;
  };
  // The whole residue name has to match. DA and A are nucleotides, while DAL and ALA merely
  // contain those letters and are not.
  const Case cases[] = {{"DA", true},   {"DC", true},   {"DG", true},   {"DT", true},  {"A", true},
                        {"C", true},    {"G", true},    {"U", true},    {"ALA", false}, {"HOH", false},
                        {"DAL", false}, {"MOL", false}, {"GLY", false}};
  for (const Case& c : cases) {
    // PDB lines are read by column, so the residue name is padded on the left to three characters;
    // a bare "A" would shift every field after it.
    SCOPED_TRACE(c.residue);
    const QString line = QString("ATOM      1  P   %1 A   1       1.000   2.000   3.000  1.00 20.00           P  ")
                             .arg(QString(c.residue), 3);
    auto structure = std::make_unique<PDBStructure>();
    structure->readText(("CRYST1   20.000   20.000   20.000  90.00  90.00  90.00 P 1           1\n" + line +
                         "\nEND\n").toLatin1());
    // Guards the false cases: if the line had not been parsed, ALA would pass simply because there
    // was no record to look at.
    ASSERT_EQ(structure->atoms.size(), 1);
    auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}, {29, 0.5, 0.5, 0.5}});
    EXPECT_FALSE(crystal->HoldsNucleotides()) << "no records";
    crystal->pdbStructure = std::move(structure);
    EXPECT_EQ(crystal->HoldsNucleotides(), c.dna);
    EXPECT_EQ(crystal->IsDNAStructure(), c.dna) << "records attached after the name";
    // SetName works out the flag and the outline switch from the records too, so it is called
    // again once they are attached. "entry" contains no "dna", which leaves the residue as the
    // sole reason for a true flag.
    crystal->SetName("entry");
    EXPECT_EQ(crystal->isDNA, c.dna);
    EXPECT_EQ(crystal->drawUnitCellOutline, !c.dna);
  }
}

// A large entry is looked through in parts: a single nucleotide residue is
// found wherever it stands among 60,000 protein and water records (first,
// last, at the seam of the parts), and none is found where there is none.
TEST(CrystalObject, OneNucleotideAnywhereInALargeEntryMarksIt) {
  const int n = 60000;
  // -1 matches no index and gives the entry without a nucleotide. The others are the first record,
  // 29999 and 30000 on the two sides of the middle, and the last, 59999.
  for (int at : {-1, 0, n / 2 - 1, n / 2, n - 1}) {
    SCOPED_TRACE(at);
    auto structure = std::make_unique<PDBStructure>();
    for (int i = 0; i < n; ++i) {
      PDBAtomRecord record;
      // The name is stored with its padding, "  U", so the search has to recognise a nucleotide
      // with leading blanks. The first third of the other records is protein and the rest is
      // water.
      record.resName = i == at ? QStringLiteral("  U") : i < n / 3 ? QStringLiteral("ALA") : QStringLiteral("HOH");
      structure->atoms.append(record);
    }
    auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
    crystal->pdbStructure = std::move(structure);
    EXPECT_EQ(crystal->HoldsNucleotides(), at >= 0);
  }
}

TEST(CrystalObject, PdbEntriesOfDnaAreDnaStructuresByTheirResidues) {
  // 1bna is the B-DNA dodecamer; its file name says nothing of DNA.
  std::unique_ptr<TCrystal> dna(FromDocument(TestDataDir("crystal") + "/1bna.pdb"));
  ASSERT_TRUE(dna);
  EXPECT_STREQ(dna->name, "1bna");
  EXPECT_TRUE(dna->isDNA);
  EXPECT_FALSE(dna->drawUnitCellOutline);
  std::unique_ptr<TCrystal> rutile(FromDocument(TestDataDir("crystal") + "/rutile.pdb"));
  ASSERT_TRUE(rutile);
  // The counterpart to the DNA entry: an ordinary mineral read by the same route must keep its
  // cell outline.
  EXPECT_FALSE(rutile->IsDNAStructure());
  EXPECT_TRUE(rutile->drawUnitCellOutline);
}

TEST(CrystalObject, LongNamesAreCutTo255Characters) {
  TCrystalObject object;
  std::string longName(400, 'x');
  object.SetName(longName.c_str());
  EXPECT_EQ(std::strlen(object.name), 255u);
  // A different letter from the first name, so that the 'y' checked below proves that this
  // overload replaced the old text.
  object.SetName(QString(1000, QChar('y')));
  EXPECT_EQ(std::strlen(object.name), 255u);
  EXPECT_EQ(object.name[0], 'y');
  // The crystal's info text stays within its field too.
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  crystal->SetName(longName.c_str());
  TCrystal copy(crystal.get());
  EXPECT_EQ(std::strlen(copy.name), 255u);
  ASSERT_NE(copy.info, nullptr);
  EXPECT_LT(std::strlen(copy.info->text), 256u);
}

TEST(CrystalObject, AssertValidReportsAndGoesOn) {
  TCrystalObject object;
  int x = 0;
  EXPECT_TRUE(object.AssertValid(&x));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  EXPECT_FALSE(object.AssertValid(nullptr));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QString("Assertion Failure in TCrystalObject"));
  TCrystal crystal;
  EXPECT_FALSE(crystal.Assert(nullptr));
  // The earlier message is still in the list, so the newest one is taken from the end.
  EXPECT_EQ(ScriptedMessages().messages().back(), QString("Assertion Failure in TCrystal. We ran out of memory"));
  // Still running: the process was not ended.
  EXPECT_TRUE(crystal.Assert(&x));
}

TEST(CrystalObject, UpdateAtomSizeTruncatesRadiusTimesScaleTimesFactor) {
  TCrystalObject object;
  object.screenAtoms = std::make_unique<SAtom[]>(2);
  object.screenAtomCount = 2;
  object.scale = 10;
  object.atomSizeFactor = 0.5f;
  // 1.28 x 10 x 0.5 = 6.4 gives 6, and 0.99 x 10 x 0.5 = 4.95 gives 4, where rounding to nearest
  // would give 5.
  object.screenAtoms[0].atom.radius = 1.28;
  object.screenAtoms[1].atom.radius = 0.99;
  object.UpdateAtomSize();
  EXPECT_EQ(object.screenAtoms[0].screenRadius, 6);
  EXPECT_EQ(object.screenAtoms[1].screenRadius, 4);
}

TEST(CrystalObject, SortScreenAtomsKeepsEqualDepthsInOrderAndFollowsTheInquiredAtom) {
  TCrystalObject object;
  const double depths[] = {3, 1, 2, 1, 0, 2, 5, 1};
  const int n = 8;
  object.screenAtoms = std::make_unique<SAtom[]>(n);
  object.screenAtomCount = n;
  for (int i = 0; i < n; ++i) {
    object.screenAtoms[i].viewZ = depths[i];
    object.screenAtoms[i].viewIndex = i;  // identifies the atom after the sort
  }
  // The pointer addresses a slot of the array, not an atom. After the sort slot 2 holds atom 3 and
  // atom 2 has moved to slot 4, so the sort has to redirect the pointer to keep the same atom
  // inquired.
  object.inquiredAtom = &object.screenAtoms[2];  // depth 2, index 2
  object.SortScreenAtoms();
  // Ascending depth. Atoms 1, 3 and 7 share depth 1 and atoms 2 and 5 share depth 2; both groups
  // keep their original order, which an unstable sort would not guarantee.
  const int expectedOrder[] = {4, 1, 3, 7, 2, 5, 0, 6};
  for (int i = 0; i < n; ++i) EXPECT_EQ(object.screenAtoms[i].viewIndex, expectedOrder[i]) << i;
  ASSERT_NE(object.inquiredAtom, nullptr);
  EXPECT_EQ(object.inquiredAtom->viewIndex, 2);
}

TEST(CrystalObject, SortScreenAtomsMovesPolyhedraWithTheirAtoms) {
  TCrystalObject object;
  object.screenAtoms = std::make_unique<SAtom[]>(2);
  object.screenAtomCount = 2;
  // Depths 5 and 1 force the two atoms to change places. The shape has a single owning pointer, so
  // it must travel with its atom and leave the other slot empty.
  object.screenAtoms[0].viewZ = 5;
  object.screenAtoms[1].viewZ = 1;
  auto* shape = new TCoordinationShape(nullptr);  // owned by the atom from here on
  object.screenAtoms[0].atom.coordinationShape.reset(shape);
  object.SortScreenAtoms();
  EXPECT_EQ(object.screenAtoms[1].atom.coordinationShape.get(), shape);
  EXPECT_EQ(object.screenAtoms[0].atom.coordinationShape.get(), nullptr);
}

TEST(Crystal, CopyHasItsOwnPolyhedra) {
  auto source = MakeCrystal({4, 4, 4, 90, 90, 90}, 229, {{26, 0, 0, 0}});
  // A crystal holds polyhedra in two places, on its view atoms and in its own list, and the copy
  // needs new objects for both.
  source->viewAtoms[0].coordinationShape = std::make_unique<TCoordinationShape>(source.get());
  TCoordinationShape style(nullptr);
  ASSERT_NE(source->AddCoordinationShape(&style), nullptr);
  source->hasCoordinationShapes = true;
  auto* copy = new TCrystal(source.get());
  ASSERT_NE(copy->viewAtoms[0].coordinationShape, nullptr);
  EXPECT_NE(copy->viewAtoms[0].coordinationShape.get(), source->viewAtoms[0].coordinationShape.get());
  EXPECT_EQ(copy->coordinationShapes.GetCount(), 1);
  EXPECT_NE(copy->coordinationShapes.GetItem(0), source->coordinationShapes.GetItem(0));
  EXPECT_NE(copy->coordinationShapes.GetItem(0), &style);
  // Destroying the source first shows that the copy owns its shapes. A shared one would be freed
  // here and then again when the copy is deleted.
  source.reset();
  EXPECT_NE(copy->viewAtoms[0].coordinationShape, nullptr);
  EXPECT_EQ(copy->coordinationShapes.GetCount(), 1);
  delete copy;
}

TEST(CrystalObject, DisplayRotations) {
  struct Case {
    TypeRotAxis axis;
    TVector in, out;
  };
  // About a coordinate axis a positive angle turns against the right-hand rule: a quarter turn
  // about z takes x to -y, about x it takes y to -z, and about y it takes z to -x.
  const Case cases[] = {
      {kRotZAxis, {1, 0, 0}, {0, -1, 0}},
      {kRotZAxis, {0, 1, 0}, {1, 0, 0}},
      {kRotXAxis, {0, 1, 0}, {0, 0, -1}},
      {kRotYAxis, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    TCrystalObject object;
    object.SetDisRotMatrix(c.axis, static_cast<float>(M_PI / 2));
    TVector v = object.disRotMatrix * c.in;
    EXPECT_NEAR(v.x, c.out.x, 1e-6);
    EXPECT_NEAR(v.y, c.out.y, 1e-6);
    EXPECT_NEAR(v.z, c.out.z, 1e-6);
  }
  // About an arbitrary axis: 120 degrees about (1,1,1) permutes the axes.
  TCrystalObject object;
  // This form turns the other way, by the right-hand rule: x goes to y, where the sense of the
  // coordinate-axis form would give z. The axis is passed with length sqrt(3), so callers need not
  // normalise it.
  object.SetDisRotMatrix(TVector(1, 1, 1), static_cast<float>(2 * M_PI / 3));
  TVector v = object.disRotMatrix * TVector(1, 0, 0);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  EXPECT_NEAR(v.z, 0, 1e-6);
  // The new rotation is applied first: R = R_old x R_new.
  TCrystalObject composed;
  composed.SetDisRotMatrix(kRotZAxis, static_cast<float>(M_PI / 2));
  // The order matters. If the z turn came first, (0, 1, 0) would become (1, 0, 0), the x turn
  // would leave that alone, and w.z would be 0 instead of -1.
  composed.SetDisRotMatrix(kRotXAxis, static_cast<float>(M_PI / 2));
  TVector w = composed.disRotMatrix * TVector(0, 1, 0);  // x rotation: (0,0,-1), then z: unchanged
  EXPECT_NEAR(w.z, -1, 1e-6);
}

TEST(CrystalObject, ViewConversionsInvertEachOther) {
  // No angle of this cell is 90 degrees and the view is turned as well, so a swapped axis or a
  // missing term cannot cancel out as it might in a cube.
  auto crystal = MakeCrystal({5.1, 6.3, 7.2, 72.5, 101.3, 84.7}, 1, {{29, 0, 0, 0}});
  crystal->SetDisRotMatrix(kRotYAxis, 0.3f);
  FPoint3D p(1.5, -2.0, 0.75);
  FPoint3D view = crystal->ConvertFromCrystalObjectToViewPoint(p);
  // A crystal's view frame flips y in both directions, so the two forms undo
  // each other directly.
  FPoint3D back = crystal->ConvertFromViewToCrystalObjectPoint(view);
  EXPECT_NEAR(back.x, p.x, 1e-6);
  EXPECT_NEAR(back.y, p.y, 1e-6);
  EXPECT_NEAR(back.z, p.z, 1e-6);
  FPoint3D abc(0.25, 0.5, 0.75);
  FPoint3D abcView = crystal->ConvertFromCrystalObjectABCToViewPoint(abc);
  FPoint3D abcBack = crystal->ConvertFromViewToCrystalObjectABCPoint(abcView);
  EXPECT_NEAR(abcBack.x, abc.x, 1e-9);
  EXPECT_NEAR(abcBack.y, abc.y, 1e-9);
  EXPECT_NEAR(abcBack.z, abc.z, 1e-9);
  // Relative to Cartesian and back; Cartesian of (1,0,0) is the a vector.
  FPoint3D xyz = crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D(1, 0, 0));
  EXPECT_NEAR(xyz.x, 5.1, 1e-9);
  EXPECT_NEAR(xyz.y, 0, 1e-9);
  FPoint3D rel = crystal->ConvertFromXYZCoordinatesToRelativeABCCoordinates(FPoint3D(1, 2, 3));
  FPoint3D again = crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(rel);
  EXPECT_NEAR(again.x, 1, 1e-9);
  EXPECT_NEAR(again.y, 2, 1e-9);
  EXPECT_NEAR(again.z, 3, 1e-9);
}

TEST(CrystalObject, BaseViewConversionsAreExactInverses) {
  // A panned view of odd scale and origin: the pan and the display height must
  // not enter one direction only (a box taken to the view and back would move).
  struct Turn {
    const char* what;
    bool general;
    TypeRotAxis axis;
    TVector skew;
    float angle;
  };
  const Turn turns[] = {{"identity", false, kRotXAxis, TVector(), 0.0f},
                        {"about x", false, kRotXAxis, TVector(), 0.7f},
                        {"about a skew axis", true, kRotXAxis, TVector(0.3, -1.2, 0.8), 1.9f}};
  // The fixed seed makes a run repeat the same points, so a failure can be reproduced with the
  // same standard library.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> object(-50, 50), screen(-100, 900);
  for (const Turn& turn : turns) {
    TCrystalObject o;
    o.scale = 37.5f;
    o.viewOrigin = TVector(312.25, 198.5, -40.0, 0);
    o.displayHeight = 657;
    o.viewShift[0] = 13;
    o.viewShift[1] = -7;
    // The identity case calls neither form and keeps the matrix the object was constructed with.
    if (turn.general) o.SetDisRotMatrix(turn.skew, turn.angle);
    else if (turn.angle != 0) o.SetDisRotMatrix(turn.axis, turn.angle);
    for (int i = 0; i < 50; ++i) {
      const FPoint3D p(object(random), object(random), object(random));
      const FPoint3D there = o.ConvertFromViewToCrystalObjectPoint(o.ConvertFromCrystalObjectToViewPoint(p));
      const FPoint3D q(screen(random), screen(random), screen(random));
      const FPoint3D back = o.ConvertFromCrystalObjectToViewPoint(o.ConvertFromViewToCrystalObjectPoint(q));
      const double pairs[6][2] = {{there.x, p.x}, {there.y, p.y}, {there.z, p.z},
                                  {back.x, q.x},  {back.y, q.y},  {back.z, q.z}};
      for (const auto& pair : pairs) EXPECT_NEAR(pair[0], pair[1], 1e-9) << turn.what;
      // The vector forms, with the fourth component too.
      TVector v(p.x, p.y, p.z, 1);
      // The vector forms overwrite their argument, so p keeps the starting values for the
      // comparison.
      o.ConvertFromCrystalObjectXYZToViewVector(v);
      o.ConvertFromViewToCrystalObjectXYZVector(v);
      EXPECT_NEAR(v.x, p.x, 1e-9) << turn.what;
      EXPECT_NEAR(v.y, p.y, 1e-9) << turn.what;
      EXPECT_NEAR(v.z, p.z, 1e-9) << turn.what;
      EXPECT_NEAR(v.t, 1, 1e-9) << turn.what;
      TVector w(q.x, q.y, q.z, 0);
      o.ConvertFromViewToCrystalObjectXYZVector(w);
      o.ConvertFromCrystalObjectXYZToViewVector(w);
      EXPECT_NEAR(w.x, q.x, 1e-9) << turn.what;
      EXPECT_NEAR(w.y, q.y, 1e-9) << turn.what;
      EXPECT_NEAR(w.z, q.z, 1e-9) << turn.what;
    }
  }
}

TEST(CrystalObject, BaseViewConversionFollowsThePannedFlippedScreen) {
  // Unrotated: x = s x + pan + origin, y measured down from the top.
  TCrystalObject o;
  o.scale = 2;
  o.displayHeight = 100;
  o.viewOrigin = TVector(10, 20, 0, 0);
  o.viewShift[0] = 3;
  o.viewShift[1] = 4;
  // (5, 6, 7) comes out as (23, 64, 14). x is 10 + 3 + 10; y is 100 - 36, because it is measured
  // from the top; z is only scaled, since the origin has no depth here.
  const FPoint3D view = o.ConvertFromCrystalObjectToViewPoint(FPoint3D(5, 6, 7));
  EXPECT_DOUBLE_EQ(view.x, 2 * 5 + 3 + 10);
  EXPECT_DOUBLE_EQ(view.y, 100 - (2 * 6 + 4 + 20));
  EXPECT_DOUBLE_EQ(view.z, 14);
  // A unit-cell box taken to the screen and back, twice, stays where it was.
  TUnitCell cell(&o);
  cell.origin = FPoint3D(1, 2, 0);
  cell.edgeAEnd = FPoint3D(5, 2, 0);
  cell.edgeBEnd = FPoint3D(1, 7, 0);
  cell.edgeC = FPoint3D(0, 0, 3);
  cell.DefineVolume();
  // A copy by value. A reference would follow the corners as the calls below rewrite them, and the
  // comparison would then prove nothing.
  const QList<FPoint3D> before = cell.selectionVolume->corners;
  // An offset applied in one direction but not undone in the other would grow with each trip, so a
  // second pass makes it easier to see.
  for (int pass = 0; pass < 2; ++pass) {
    cell.SetScreenSelectionVolume();
    cell.SetSelectionVolume();
  }
  ASSERT_EQ(cell.selectionVolume->corners.size(), before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(cell.selectionVolume->corners[i].x, before[i].x, 1e-9) << i;
    EXPECT_NEAR(cell.selectionVolume->corners[i].y, before[i].y, 1e-9) << i;
    EXPECT_NEAR(cell.selectionVolume->corners[i].z, before[i].z, 1e-9) << i;
  }
}

TEST(CrystalObject, OverlayObjectsAndTheirList) {
  TCrystalObject object;
  // There is no list until the first AddObject creates it, so code that reads objectList directly
  // has to expect null.
  EXPECT_EQ(object.objectList.get(), nullptr);
  object.RemoveObject(0);  // no list: nothing
  auto* first = new TObject;
  auto* second = new TObject;
  object.AddObject(first);
  object.AddObject(second);
  ASSERT_NE(object.objectList.get(), nullptr);
  EXPECT_EQ(object.objectList->count, 2);
  second->Select(true);
  object.DeleteSelectedObjects();
  EXPECT_EQ(object.objectList->count, 1);
  EXPECT_EQ(object.objectList->GetListObject(0), first);
  // RemoveObject takes the object off the list without destroying it. The caller owns it again,
  // which is why it is deleted below.
  object.RemoveObject(first);
  EXPECT_EQ(object.objectList->count, 0);
  delete first;
}

TEST(Crystal, DefaultCrystalIsACopperAtomInAFourAngstromCube) {
  EnsureElementTable();
  TCrystal crystal;
  EXPECT_EQ(crystal.GetObjectType(), FourCC("crys"));
  ASSERT_EQ(crystal.numBasisAtoms, 1);
  EXPECT_EQ(crystal.basisAtoms[0].atomicNumber, 29);
  EXPECT_STREQ(crystal.basisAtoms[0].symbol, "Cu");
  EXPECT_EQ(crystal.numSymops, 1);
  EXPECT_STREQ(crystal.symopTexts[0], "x,y,z");
  EXPECT_EQ(crystal.spaceGroup, 1);
  EXPECT_DOUBLE_EQ(crystal.a, 4);
  // The cell angles are held in radians, although MakeCrystal is given degrees.
  EXPECT_NEAR(crystal.alpha, M_PI / 2, 1e-12);
  EXPECT_EQ(crystal.numCellAtoms, 1);
  EXPECT_EQ(crystal.screenAtomCount, 8);  // the eight corners
  EXPECT_TRUE(crystal.modified);
  EXPECT_TRUE(crystal.spaceGroupChanged);
  EXPECT_FALSE(crystal.IsDeletedWithList());
  ASSERT_NE(crystal.info, nullptr);
  EXPECT_STREQ(crystal.info->text, "Crystal  Zone = [0,0,1]");
  EXPECT_EQ(crystal.displayWidth, 750);
  EXPECT_EQ(crystal.displayHeight, 620);
  EXPECT_FLOAT_EQ(crystal.viewExtent[0], 4);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(Crystal, CopyIsDeepAndIndependent) {
  auto source = MakeCrystal({5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  source->SetName("NaCl");
  source->CreateView(2, 2, 2);
  source->CreateUnitCellViewAtoms();
  TObject* copied = source->Copy();
  auto* copy = static_cast<TCrystal*>(copied);
  EXPECT_EQ(copy->GetObjectType(), FourCC("crys"));
  EXPECT_STREQ(copy->name, "NaCl");
  // Group 225 combines 48 point operations with 4 face-centring translations, 192 in all. They
  // spread the two basis atoms over 4 Na and 4 Cl sites, the 8 cell atoms checked below.
  EXPECT_EQ(copy->numSymops, 192);
  EXPECT_EQ(copy->numBasisAtoms, 2);
  EXPECT_EQ(copy->numCellAtoms, 8);
  EXPECT_EQ(copy->screenAtomCount, source->screenAtomCount);
  EXPECT_NE(copy->basisAtoms.get(), source->basisAtoms.get());
  EXPECT_NE(copy->viewAtoms.get(), source->viewAtoms.get());
  // Each screen atom points back to its crystal. In a copy that has to be the copy itself, or the
  // pointers would dangle once the source is destroyed.
  for (int i = 0; i < copy->screenAtomCount; ++i) EXPECT_EQ(copy->screenAtoms[i].crystal, copy);
  for (int k = 0; k < copy->numSymops; ++k) EXPECT_TRUE(copy->symops[k] == source->symops[k]) << k;
  source.reset();
  copy->SetSpacegroup(229, false);
  // Each of the two basis atoms gains one body-centre image, so 2 x 2 = 4. That image of Na falls
  // on the Cl site and the reverse, yet atoms of different elements at one position are counted
  // separately. With the source already gone, the new atoms can only come from the copy's own
  // data.
  EXPECT_EQ(copy->numCellAtoms, 4);  // Na and Cl in the body-centred group
  delete copy;
}

TEST(Crystal, UpdateTakesOverAnotherCrystal) {
  auto target = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  auto source = MakeCrystal({5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  target->update(source.get());
  EXPECT_EQ(target->spaceGroup, 225);
  EXPECT_EQ(target->numSymops, 192);
  EXPECT_EQ(target->numCellAtoms, 8);
  EXPECT_DOUBLE_EQ(target->a, 5.64);
  // A value derived from the cell: for a cube it is 1 / a. Taking over a, b and c alone would
  // leave the reciprocal length of the old 4 A cell.
  EXPECT_NEAR(target->aStar, 1 / 5.64, 1e-9);
  EXPECT_FALSE(target->spaceGroupChanged);  // Update cleared it
  // The source is left whole.
  EXPECT_EQ(source->numBasisAtoms, 2);
  // 11 + 17 = 28; the sum holds whichever of the two atoms comes first.
  EXPECT_EQ(source->basisAtoms[0].atomicNumber + source->basisAtoms[1].atomicNumber, 28);
}

// Distance between the two closest cell atoms in Angstrom (no images).
double ClosestCellAtoms(TCrystal& crystal) {
  // With fewer than two atoms there is no pair to compare, and this start value is returned.
  double best = 1e30;
  for (int i = 0; i < crystal.numAtoms; ++i)
    for (int j = i + 1; j < crystal.numAtoms; ++j) {
      TVector p(crystal.viewAtoms[i].x, crystal.viewAtoms[i].y, crystal.viewAtoms[i].z, 0);
      TVector q(crystal.viewAtoms[j].x, crystal.viewAtoms[j].y, crystal.viewAtoms[j].z, 0);
      // The atoms are stored as fractions of the cell edges. Their differences become lengths only
      // after conversion to Cartesian coordinates, which is done in place on p and q.
      crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
      crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(q);
      best = std::min(best, (p - q).length());
    }
  return best;
}

TEST(Crystal, UpdateTakesOverSiliconWrittenAndReadAsXYZ) {
  // Silicon written as XYZ is read back as a P1 box, as Revert does; the
  // crystal it replaces is P1 as well. The space group is set after the cell
  // changed, so the screen atoms' cached view positions still belong to the
  // default 4 A cell: the writer must not take them.
  const double a = 5.431;
  auto silicon = MakeCrystal({a, a, a, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString path = dir.filePath("si.xyz");
  ASSERT_TRUE(silicon->SaveAsXYZFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  TStrandelDataRec record(text.constData(), kXYZFile);
  ASSERT_TRUE(record.valid);
  TCrystal saved(&record);
  // An XYZ file carries no symmetry, so each screen atom that was written comes back as an atom of
  // the P1 box, and the two counts have to agree.
  ASSERT_EQ(saved.numAtoms, silicon->screenAtomCount);
  // One target cell is smaller than silicon's 5.431 A and one is larger. Anything left over from
  // the old cell would shrink the distances below in one case and stretch them in the other.
  for (double target : {3.0, 12.0}) {
    SCOPED_TRACE(target);
    auto crystal = MakeCrystal({target, target, target, 90, 90, 90}, 1, {{29, 0, 0, 0}});
    crystal->update(&saved);
    EXPECT_EQ(crystal->numAtoms, saved.numAtoms);
    EXPECT_DOUBLE_EQ(crystal->a, saved.a);
    EXPECT_NEAR(ClosestCellAtoms(*crystal), a * std::sqrt(3.0) / 4, 2e-3);
    // NearestAtomDistance returns 1.01 times the shortest distance, so the Si-Si distance of 2.352
    // A appears here as 2.375.
    EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * a * std::sqrt(3.0) / 4, 2e-3);
  }
}

TEST(Crystal, UpdateAfterAnEditOfTheCell) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  crystal->CreateBonds();
  // Assigning the edges changes no derived value by itself. After the two calls below, the
  // reciprocal length and the matrix belong to the 5 A cell, and the bonds found in the old cell
  // are gone.
  crystal->a = crystal->b = crystal->c = 5;
  crystal->ApplySymmops();
  crystal->Update();
  EXPECT_NEAR(crystal->aStar, 0.2, 1e-12);
  EXPECT_NEAR(crystal->tMatrix(0, 0), 5, 1e-12);
  EXPECT_FALSE(crystal->bondsCreated);
  EXPECT_EQ(crystal->bondList.GetNumberOfBonds(), 0);
  // Eight corners and six face centres of the face-centred cell.
  EXPECT_EQ(crystal->screenAtomCount, 14);
}

TEST(Crystal, ProcessAtomClipboardWhenTheWindowKeepsNone) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  // This clipboard belongs to the process and not to the crystal, so atoms left by other code
  // would be counted here. It is emptied at the start and again at the end.
  crystal->ClearAtomClipboard();
  EXPECT_TRUE(crystal->IsAtomClipboardEmpty());
  // An empty clipboard yields a null pointer and not an empty list, so callers have to test it
  // before use.
  EXPECT_EQ(crystal->GetAtomsFromClipboard(), nullptr);
  TAtom iron = MakeAtom({26, 0.1, 0.2, 0.3});
  TAtom oxygen = MakeAtom({8, 0.4, 0.5, 0.6});
  crystal->AddAtomToClipboard(&iron);
  crystal->AddAtomToClipboard(&oxygen);
  iron.x = 0.9;  // the clipboard holds copies
  QList<TAtom*>* pasted = crystal->PasteAtomsFromClipboard();
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ(pasted->size(), 2);
  EXPECT_EQ((*pasted)[0]->atomicNumber, 26);
  EXPECT_DOUBLE_EQ((*pasted)[0]->x, 0.1);
  EXPECT_EQ((*pasted)[1]->atomicNumber, 8);
  // The caller owns both the pasted atoms and the list that holds them. Deleting the list alone
  // would leak the atoms.
  qDeleteAll(*pasted);
  delete pasted;
  crystal->PrintAtomClipboard();
  EXPECT_TRUE(ScriptedMessages().log.contains("Atom Fe at 0.1000, 0.2000, 0.3000"));
  crystal->ClearAtomClipboard();
  EXPECT_TRUE(crystal->IsAtomClipboardEmpty());
}

namespace {
// Keeps atoms in a vector and counts the calls to clear it, so a test can tell whether the crystal
// turned to its window. It follows the same contract as the process clipboard: null when empty,
// otherwise new copies that the caller has to delete.
class FakeCrystalWindow : public QWidget, public TAtomClipboardHolder {
 public:
  std::vector<TAtom> atoms;
  int cleared = 0;
  void clearAtomClipboard() override {
    atoms.clear();
    ++cleared;
  }
  void addAtomToClipboard(TAtom* atom) override { atoms.push_back(*atom); }
  void printAtomClipboard() override {}
  QList<TAtom*>* getAtomsFromClipboard() override {
    if (atoms.empty()) return nullptr;
    auto* list = new QList<TAtom*>;
    for (const TAtom& a : atoms) list->append(new TAtom(a));
    return list;
  }
  bool isAtomClipboardEmpty() override { return atoms.empty(); }
};
}  // namespace

TEST(Crystal, PlainWidgetWindowUsesTheProcessClipboard) {
  // A window that is not a crystal window ("CryW") is not asked, even when it
  // could keep atoms.
  FakeCrystalWindow window;
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  crystal->window = &window;
  crystal->ClearAtomClipboard();
  TAtom atom = MakeAtom({26, 0, 0, 0});
  crystal->AddAtomToClipboard(&atom);
  EXPECT_EQ(window.cleared, 0);
  EXPECT_TRUE(window.atoms.empty());
  // The free function looks at the process clipboard, which shows where the atom went when the
  // window was passed over.
  EXPECT_FALSE(IsAtomClipboardEmpty());
  ClearAtomClipboard();
  crystal->window = nullptr;
}

TEST(Crystal, SmoothCurveAndDistance) {
  QList<FPoint3D> points{FPoint3D(0, 0, 0), FPoint3D(1, 0, 0), FPoint3D(2, 1, 0)};
  QList<FPoint3D> curve = smoothCurve(points, 4);
  // Three points make two segments of 4 samples each, 8 in all. A single point has no segment, and
  // a sample count of 0 also gives an empty list.
  ASSERT_EQ(curve.size(), 8);
  EXPECT_EQ(curve[0], points[0]);
  EXPECT_EQ(curve[4], points[1]);  // each segment starts at its point
  QList<FPoint3D> one{FPoint3D(0, 0, 0)};
  EXPECT_TRUE(smoothCurve(one, 4).isEmpty());
  EXPECT_TRUE(smoothCurve(points, 0).isEmpty());
  FPoint3D p(0, 0, 0), q(3, 4, 12);
  // sqrt(9 + 16 + 144) = sqrt(169) = 13.
  EXPECT_FLOAT_EQ(distance(p, q), 13.0f);
}

TEST(Crystal, ShortestReciprocalVectorPerpendicularToTheZone) {
  auto cubic = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  struct Case {
    TVector zone;
    double length;  // |g| expected
  };
  // In a 4 A cube |g| is sqrt(h^2 + k^2 + l^2) / 4. Zone (1,1,0) allows (0,0,1), hence 0.25, while
  // (1,1,20) allows nothing shorter than (1,-1,0), hence sqrt(2) / 4. Doubling the zone to (0,0,2)
  // changes nothing, since only its direction counts.
  const Case cases[] = {
      {{0, 0, 1}, 0.25},
      {{0, 0, 2}, 0.25},
      {{1, 1, 1}, std::sqrt(2.0) / 4},
      {{1, 1, 0}, 0.25},
      {{1, 2, 3}, std::sqrt(3.0) / 4},  // (1,1,-1): 1 + 2 - 3 = 0
      {{1, 1, 20}, std::sqrt(2.0) / 4},
  };
  for (const Case& c : cases) {
    TVector zone = c.zone, g;
    ASSERT_TRUE(cubic->FindShortestGVector(zone, g));
    // The zone is a direct-lattice direction and g a reciprocal vector, so the plain sum of
    // products tests perpendicularity in any cell, without its lengths or angles.
    EXPECT_NEAR(g.x * c.zone.x + g.y * c.zone.y + g.z * c.zone.z, 0.0, 1e-9);
    EXPECT_NEAR(cubic->LengthOfRecipVector(g), c.length, 1e-6);
  }
  TVector zone(0, 0, 1), g;
  cubic->FindShortestGVector(zone, g);
  // (1,0,0) is just as short for this zone, so this fixes which of the equals is returned. The
  // hexagonal cell below has the same tie.
  EXPECT_EQ(g, TVector(0, 1, 0));
  auto hexagonal = MakeCrystal({3.2, 3.2, 5.2, 90, 90, 120}, 1, {{29, 0, 0, 0}});
  hexagonal->FindShortestGVector(zone, g);
  EXPECT_EQ(g, TVector(0, 1, 0));
  // A second in-plane vector at an acute angle to the first.
  TVector g1(1, -1, 0), g2;
  TVector z111(1, 1, 1);
  ASSERT_TRUE(cubic->FindPerpendicularGVectors(z111, g1, g2));
  EXPECT_NEAR(g2.x + g2.y + g2.z, 0, 1e-9);
  // For g1 = (1,-1,0) a partner such as (1,0,-1) gives a cosine of 1/2. The bounds exclude obtuse
  // or perpendicular partners, and also a parallel one, whose cosine would be 1 and which would
  // span no plane.
  double cosine = cubic->ReciprocalDotProduct(g1, g2) / (cubic->LengthOfRecipVector(g1) * cubic->LengthOfRecipVector(g2));
  EXPECT_GT(cosine, 0);
  EXPECT_LT(cosine, 0.8);
}

TEST(Crystal, CheckBoundarySnapsToTheEnds) {
  struct Case {
    float value, limit, expected;
  };
  // A value very close to 0 or to the limit is moved onto it: 9.9995 becomes 10, and both 0.0005
  // and -0.0002 become 0. A value well inside, such as 5, stays as it is.
  const Case cases[] = {{9.9995f, 10, 10}, {0.0005f, 10, 0}, {5, 10, 5}, {-0.0002f, 10, 0}};
  for (const Case& c : cases) {
    // checkBoundary changes the value through the pointer, so it works on a copy and the table
    // entry stays available for the failure message.
    float v = c.value;
    checkBoundary(&v, c.limit);
    EXPECT_FLOAT_EQ(v, c.expected) << c.value;
  }
}

}  // namespace
