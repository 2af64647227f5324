// A structure file written by the crystal and read back by the structure-file
// reader gives the same cell, space group, operators and atoms, and the same
// image-simulation values the crystal carried (g-max, zone, Laue centre,
// thickness and defocus ranges, microscope).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Gives a crystal a structure record of its own for the length of a test,
// whether the crystal holds it by a plain or an owning pointer.
template <class Slot>
class OwnRecord {
 public:
  OwnRecord(Slot& slot, std::unique_ptr<TStrandelDataRec> record) : slot(slot), kept(std::move(record)) {
    if constexpr (std::is_pointer_v<Slot>) slot = kept.get();
    else slot = Slot(kept.release());
  }
  ~OwnRecord() {
    if constexpr (std::is_pointer_v<Slot>) slot = nullptr;  // kept deletes it
  }
  OwnRecord(const OwnRecord&) = delete;
  OwnRecord& operator=(const OwnRecord&) = delete;

 private:
  Slot& slot;
  std::unique_ptr<TStrandelDataRec> kept;
};

TEST(StructureFileRoundTrip, TheReaderGetsBackWhatTheCrystalWrote) {
  // Corundum-like trigonal cell on hexagonal axes keeps its "-h" and four-index zone.
  auto crystal = MakeCrystal(Cell{4.759, 4.759, 12.991, 90, 90, 120}, 167,
                             {{13, 0, 0, 0.35216, 0.3}, {8, 0.30624, 0, 0.25, 0.45, 0.9}});
  crystal->hexagonalAxes = true;
  std::strcpy(crystal->basisAtoms[0].name, "1");
  auto source = std::make_unique<TStrandelDataRec>();
  std::strcpy(source->microscopeName, "JEM2100F");
  source->voltage = 200;
  source->gMax = 1.75f;
  source->hexagonalAxes = true;
  source->zoneAxisIndices[0] = 2;
  source->zoneAxisIndices[1] = -1;
  source->zoneAxisIndices[2] = 0;
  source->zoneAxisIndices[3] = -1;
  source->laueCircleCentre[0] = 1.5f;
  source->laueCircleCentre[1] = -0.5f;
  const float thickness[3] = {40, 200, 20}, defocus[3] = {-800, -400, 50};
  std::memcpy(source->thickness, thickness, sizeof thickness);
  std::memcpy(source->defocus, defocus, sizeof defocus);
  OwnRecord own(crystal->structureRecord, std::move(source));

  QTemporaryDir dir;
  QString path = dir.filePath("corundum");
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  TStrandelDataRec back(text.constData(), kStructureFile);
  ASSERT_TRUE(back.valid);
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  EXPECT_EQ(back.spaceGroup, 167);
  EXPECT_TRUE(back.hexagonalAxes);
  EXPECT_NEAR(back.a, 4.759, 1e-5);
  EXPECT_NEAR(back.c, 12.991, 1e-5);
  EXPECT_NEAR(back.gamma, 120.0, 1e-4);
  ASSERT_EQ(back.symmetryOperatorCount, crystal->numSymops);
  for (int k = 0; k < crystal->numSymops; ++k) EXPECT_STREQ(back.symmetryOperators[k], crystal->symopTexts[k]);
  ASSERT_EQ(back.atomCount, crystal->numBasisAtoms);
  for (int i = 0; i < back.atomCount; ++i) {
    const TAtom& want = crystal->basisAtoms[i];
    const TAtom& got = back.atoms[i];
    EXPECT_EQ(got.atomicNumber, want.atomicNumber);
    EXPECT_STREQ(got.name, want.name);
    EXPECT_NEAR(got.x, want.x, 1e-6);
    EXPECT_NEAR(got.y, want.y, 1e-6);
    EXPECT_NEAR(got.z, want.z, 1e-6);
    EXPECT_NEAR(got.debyeWaller, want.debyeWaller, 1e-6);
    EXPECT_NEAR(got.occupancy, want.occupancy, 1e-6);
  }
  EXPECT_STREQ(back.microscopeName, "JEM2100F");
  EXPECT_FLOAT_EQ(back.voltage, 200);
  EXPECT_FLOAT_EQ(back.gMax, 1.75f);
  // [2 -1 0 -1] in four indices is [3 0 0] in three.
  EXPECT_DOUBLE_EQ(back.zoneAxis[0], 3);
  EXPECT_DOUBLE_EQ(back.zoneAxis[1], 0);
  EXPECT_DOUBLE_EQ(back.zoneAxis[2], 0);
  EXPECT_FLOAT_EQ(back.laueCircleCentre[0], 1.5f);
  EXPECT_FLOAT_EQ(back.laueCircleCentre[1], -0.5f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(back.thickness[k], thickness[k]);
    EXPECT_FLOAT_EQ(back.defocus[k], defocus[k]);
  }
}

// Each tag comes back after its element symbol as written; one that would read
// back as another element is left out (the atom keeps its element), and the
// save names in the Log what the file does not keep.
TEST(StructureFileRoundTrip, TagsComeBackAndWhatTheFileCannotKeepIsSaid) {
  const struct {
    int element;
    const char* tag;   // the atom's name
    const char* back;  // its name after reading the file
  } atoms[] = {
      {22, "1", "1"}, {8, "w1", "w1"}, {8, "a", "a"},  {8, "ab1", "ab1"}, {29, "12", "12"},
      {6, "A1", ""},  // "CA1" would read as calcium
      {7, "a", ""},   // "Na" would read as sodium
      {7, "", ""},
  };
  std::vector<Site> sites;
  for (size_t k = 0; k < std::size(atoms); ++k) sites.push_back({atoms[k].element, 0.05 + 0.1 * k, 0.5, 0.5});
  auto crystal = MakeCrystal(Cell{10, 10, 10, 90, 90, 90}, 1, sites);
  // The basis may be sorted by type: each atom is found by its x.
  auto named = [&](bool written) {
    for (long i = 0; i < crystal->numBasisAtoms; ++i)
      for (size_t k = 0; k < std::size(atoms); ++k)
        if (std::fabs(crystal->basisAtoms[i].x - sites[k].x) < 1e-9)
          crystal->basisAtoms[i].SetName(written ? atoms[k].tag : atoms[k].back);
  };
  ASSERT_EQ(crystal->numBasisAtoms, static_cast<long>(std::size(atoms)));
  named(true);
  crystal->showBonds = true;
  QTemporaryDir dir;
  QString path = dir.filePath("tags.at");
  ScriptedMessages().clear();
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  const std::vector<QString> said = ScriptedMessages().texts(TUserMessageKind::Status);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].toStdString(), "tags.at does not keep the labels of 2 atoms (they would read back as another "
                                   "element or label), Show Bonds.");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  TStrandelDataRec back(file.readAll().constData(), kStructureFile);
  ASSERT_TRUE(back.valid);
  ASSERT_EQ(back.atomCount, static_cast<int>(std::size(atoms)));
  for (size_t k = 0; k < std::size(atoms); ++k) {
    SCOPED_TRACE(atoms[k].tag);
    const TAtom* got = nullptr;
    for (int i = 0; i < back.atomCount; ++i)
      if (std::fabs(back.atoms[i].x - sites[k].x) < 1e-6) got = &back.atoms[i];
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->atomicNumber, atoms[k].element);
    EXPECT_STREQ(got->name, atoms[k].back);
  }
  // Nothing lost, nothing said.
  crystal->showBonds = false;
  named(false);
  ScriptedMessages().clear();
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::Status).empty());
}

}  // namespace
