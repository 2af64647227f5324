// The unit cell drawn with three clicks on a cross-section or an interface:
// the clicks, the cell's geometry, the atoms gathered into it, and the crystal
// shown, saved or cut into slice files from it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <tuple>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TUnitCell.h"
#include "interface/DefinedCellWindow.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/SliceFolderTest.h"
#include "tests/interface/SectionTestSupport.h"

using namespace sectiontest;

namespace {

std::unique_ptr<TCrystal> gShown;
bool gShownAdvanced = false;
int gSelectedTool = -1;

// Extents that the fit gives 10 pixels per Angstrom in 880 x 657
// (0.9 x 657 / 59.13) and a whole-pixel origin (440 - 10 x 58 / 2), so that
// clicks at model points come back exact.
constexpr double kX = 58, kY = 59.13;

class DefinedCell : public SliceFolderTest {
 protected:
  void SetUp() override {
    SliceFolderTest::SetUp();
    if (HasFatalFailure()) return;
    gShown.reset();
    gSelectedTool = -1;
    SetDefinedCellWindowMaker([](TCrystal* crystal, bool advanced) {
      gShown.reset(crystal);
      gShownAdvanced = advanced;
      return true;
    });
    SetCrystalToolAccess([] { return 11; }, [](int tool) { gSelectedTool = tool; });
  }
  void TearDown() override {
    SetDefinedCellWindowMaker(nullptr);
    SetCrystalToolAccess(nullptr, nullptr);
    gShown.reset();
    SliceFolderTest::TearDown();
  }

  // A copper section 10a x 10a, one cell deep, with its cell drawn on the
  // atoms at the origin, +a along x and +a along y.
  template <class Model>
  std::unique_ptr<Model> CopperWithCell() {
    auto model = std::make_unique<Model>();
    const double W = 10 * kCu;
    Place(*model, CopperSlab(W, W, kCu), W, W, kCu);
    Click(*model, 0, 0);
    Click(*model, kCu, 0);
    Click(*model, 0, kCu);
    return model;
  }

  // A model of free-standing atoms at 10 pixels per Angstrom, `depth` deep,
  // with a cell drawn by free clicks at (x0, y0), +10 along x, +10 along y.
  template <class Model>
  std::unique_ptr<Model> Free(const std::vector<crystaltest::Site>& sites, double depth, double x0 = 10,
                              double y0 = 10) {
    auto model = std::make_unique<Model>();
    std::vector<TAtom> atoms;
    for (const auto& s : sites) atoms.push_back(crystaltest::MakeAtom(s));
    Place(*model, atoms, kX, kY, depth);
    model->constrainClicksToAtoms = false;
    Click(*model, x0, y0);
    Click(*model, x0 + 10, y0);
    Click(*model, x0, y0 + 10);
    return model;
  }

};

// The fractional sites of a crystal's basis, rounded to 1e-6.
std::set<std::array<double, 3>> Sites(const TCrystal& crystal) {
  std::set<std::array<double, 3>> sites;
  auto r = [](double x) { return std::round(x * 1e6) / 1e6 + 0.0; };
  for (long i = 0; i < crystal.numBasisAtoms; ++i) {
    const TAtom& a = crystal.basisAtoms[i];
    sites.insert({r(a.x), r(a.y), r(a.z)});
  }
  return sites;
}

TEST_F(DefinedCell, ThreeClicksOnCopperGiveTheFccCell) {
  auto section = CopperWithCell<TCrossSection>();
  ASSERT_TRUE(section->unitCellDefined);
  ASSERT_NE(section->definedUnitCell, nullptr);
  const TUnitCell& cell = *section->definedUnitCell;
  EXPECT_TRUE(cell.complete);
  EXPECT_NEAR(cell.a, kCu, 1e-5);
  EXPECT_NEAR(cell.b, kCu, 1e-5);
  EXPECT_NEAR(cell.c, kCu, 1e-5);
  EXPECT_FLOAT_EQ(cell.alpha, 90);
  EXPECT_NEAR(cell.gamma, 90, 1e-4);
  EXPECT_EQ(section->unitCellClickState, 0);
  EXPECT_EQ(gSelectedTool, 0);  // the pointer tool comes back
  // Without a window every text goes to the log, with a line feed added.
  EXPECT_EQ(ScriptedMessages().log,
            "Origin of unit cell (0.00A , 0.00A)\n\n"
            "Lattice parameter A = 3.62 Ang., Position (3.62A , 0.00A)\n\n"
            "Lattice parameter B = 3.62 Ang.\t Position (0.00A , 3.62A)\nAngle = 90.00 Deg.\n\n"
            "Lattice parameter C = 3.62 Ang.\n\n");

  section->DisplayDefinedUnitCell();
  ASSERT_NE(gShown, nullptr);
  EXPECT_FALSE(gShownAdvanced);
  EXPECT_STREQ(gShown->name, "Unit Cell From Cross-Section");
  EXPECT_EQ(gShown->spaceGroup, 1);
  EXPECT_NEAR(gShown->a, kCu, 1e-5);
  EXPECT_NEAR(gShown->b, kCu, 1e-5);
  EXPECT_NEAR(gShown->c, kCu, 1e-5);
  for (double angle : {gShown->alpha, gShown->beta, gShown->gamma}) EXPECT_NEAR(angle, Pi / 2, 1e-6);
  // The four sites of fcc, each copper of positive occupancy; the copies the
  // slab holds on the top face of the cell are gone.
  ASSERT_EQ(gShown->numBasisAtoms, 4);
  for (long i = 0; i < 4; ++i) {
    EXPECT_EQ(gShown->basisAtoms[i].atomicNumber, 29);
    EXPECT_GT(gShown->basisAtoms[i].occupancy, 0);
  }
  const std::set<std::array<double, 3>> fcc = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
  EXPECT_EQ(Sites(*gShown), fcc);
  // Show consumes the cell.
  EXPECT_EQ(section->definedUnitCell, nullptr);
  EXPECT_FALSE(section->unitCellDefined);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(DefinedCell, SliceProposesTwoWritesTwoReadableFilesAndACancelKeepsTheCell) {
  auto section = CopperWithCell<TCrossSection>();
  {
    SliceDialogAnswer cancel(0);
    section->SliceDefinedUnitCell();
    EXPECT_EQ(cancel.seen, 1);
    EXPECT_EQ(cancel.title, "Sice Crystal [001]");
    EXPECT_EQ(cancel.offeredMax, 2);  // c over the widest gap, a/2
    EXPECT_EQ(cancel.offeredValue, 2);
  }
  EXPECT_TRUE(section->unitCellDefined);
  ASSERT_NE(section->definedUnitCell, nullptr);
  {
    SliceDialogAnswer two(2);
    section->SliceDefinedUnitCell();  // no file name given
    EXPECT_EQ(two.seen, 1);
  }
  EXPECT_TRUE(section->unitCellDefined);
  EXPECT_FALSE(QFile::exists(Out("untitled_0.at")));

  ScriptedMessages().fileAnswers = {Out("base.at")};
  {
    SliceDialogAnswer two(2);
    section->SliceDefinedUnitCell();
    EXPECT_EQ(two.thickness, "1.8075");
  }
  const auto captions = ScriptedMessages().texts(TUserMessageKind::SaveFile);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions.back(), "Base File Name");
  EXPECT_FALSE(section->unitCellDefined);
  EXPECT_EQ(section->definedUnitCell, nullptr);
  EXPECT_FALSE(QFile::exists(Out("base.at_0.at")));
  for (const char* name : {"base_0.at", "base_1.at"}) {
    std::unique_ptr<TCrystal> slice(FromDocument(Out(name)));
    ASSERT_NE(slice, nullptr) << name;
    EXPECT_NEAR(slice->a, kCu, 1e-5) << name;
    EXPECT_NEAR(slice->c, kCu / 2, 1e-5) << name;
    ASSERT_EQ(slice->numBasisAtoms, 2) << name;
    for (long i = 0; i < 2; ++i) EXPECT_NEAR(slice->basisAtoms[i].z, 0, 1e-6) << name;
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(DefinedCell, ACancelledSaveKeepsTheCellAndAChosenFileHoldsTheCell) {
  auto section = CopperWithCell<TCrossSection>();
  section->SaveDefinedUnitCell();
  EXPECT_TRUE(section->unitCellDefined);
  ASSERT_NE(section->definedUnitCell, nullptr);

  ScriptedMessages().fileAnswers = {Out("cell.at")};
  section->SaveDefinedUnitCell();
  const auto captions = ScriptedMessages().texts(TUserMessageKind::SaveFile);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[1], "Save File");
  EXPECT_FALSE(section->unitCellDefined);
  std::unique_ptr<TCrystal> saved(FromDocument(Out("cell.at")));
  ASSERT_NE(saved, nullptr);
  EXPECT_NEAR(saved->a, kCu, 1e-5);
  EXPECT_EQ(saved->numBasisAtoms, 4);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(DefinedCell, AClickInStateZeroStartsAFreshCellThatIsNotYetDefined) {
  auto section = CopperWithCell<TCrossSection>();
  ASSERT_TRUE(section->unitCellDefined);
  Click(*section, kCu, kCu);
  // (The new cell may sit at the old one's address: the state tells them apart.)
  ASSERT_NE(section->definedUnitCell, nullptr);
  EXPECT_FALSE(section->unitCellDefined);
  EXPECT_EQ(section->unitCellClickState, 1);
  // Nothing to show, save or slice while the new cell has one point.
  section->DisplayDefinedUnitCell();
  section->SaveDefinedUnitCell();
  section->SliceDefinedUnitCell();
  EXPECT_EQ(gShown, nullptr);
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::SaveFile).empty());
}

TEST_F(DefinedCell, ASnappingClickBesideEveryAtomIsIgnored) {
  auto section = std::make_unique<TCrossSection>();
  const double W = 10 * kCu;
  Place(*section, CopperSlab(W, W, kCu), W, W, kCu);
  Click(*section, kCu / 4, kCu / 4);
  EXPECT_EQ(section->unitCellClickState, 0);
  Click(*section, 0, 0);
  Click(*section, kCu / 4, kCu / 4);
  EXPECT_EQ(section->unitCellClickState, 1);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Report).size(), 1u);
}

TEST_F(DefinedCell, AnAngleUnderTenDegreesIsRefusedAndTheBEndMayBeClickedAgain) {
  auto section = std::make_unique<TCrossSection>();
  Place(*section, {}, kX, kY, 5);
  section->constrainClicksToAtoms = false;
  Click(*section, 10, 10);
  Click(*section, 20, 10);
  Click(*section, 20, 11.7);  // 9.6 degrees
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Unit Cell Angle is too small"});
  EXPECT_EQ(section->unitCellClickState, 2);
  EXPECT_FALSE(section->unitCellDefined);
  Click(*section, 10, 10);  // the same point as the origin: no edge at all
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_FALSE(section->unitCellDefined);
  Click(*section, 10, 20);
  EXPECT_TRUE(section->unitCellDefined);
  EXPECT_NEAR(section->definedUnitCell->gamma, 90, 1e-4);
  EXPECT_NEAR(section->definedUnitCell->c, 5, 1e-6);
}

TEST_F(DefinedCell, ShiftLocksTheEdgesToTheAxesOnlyForFreeClicks) {
  struct Case {
    bool constrain, option;
    double dx, dy;
    double ax, ay;  // the a edge expected
  };
  const Case cases[] = {
      {false, false, 10, 3, 10, 0},  // free clicks lock
      {false, false, 3, 10, 0, 10},
      {true, true, 10, 3, 10, 0},  // option frees the click and locks
      // Signed comparison: -10 < -3 locks x; the ends then exchange, a points up.
      {false, false, -10, -3, 0, 3},
  };
  for (const Case& c : cases) {
    auto section = std::make_unique<TCrossSection>();
    Place(*section, {}, kX, kY, 5);
    section->constrainClicksToAtoms = c.constrain;
    Click(*section, 30, 30, c.option, true);
    Click(*section, 30 + c.dx, 30 + c.dy, c.option, true);
    const TUnitCell& cell = *section->definedUnitCell;
    EXPECT_NEAR(cell.edgeAEnd.x - cell.origin.x, c.ax, 1e-6) << c.dx << "," << c.dy;
    EXPECT_NEAR(cell.edgeAEnd.y - cell.origin.y, c.ay, 1e-6) << c.dx << "," << c.dy;
  }
  // Snapping clicks are not locked: they land on atoms.
  auto section = std::make_unique<TCrossSection>();
  const double W = 10 * kCu;
  Place(*section, CopperSlab(W, W, kCu), W, W, kCu);
  Click(*section, 0, 0, false, true);
  Click(*section, kCu, kCu / 2 * 3, false, true);
  EXPECT_NEAR(section->definedUnitCell->edgeAEnd.y, kCu * 1.5, 1e-9);
}

TEST_F(DefinedCell, BPointsUpwards) {
  struct Case {
    double bx, by;
    double ox, oy, ax, ay;  // origin and a-end after the third click
    double gamma;
  };
  const double up = std::atan2(10, -5) * 180 / Pi;  // 116.57
  const Case cases[] = {
      {15, 30, 20, 20, 30, 20, up},  // up and to the left: obtuse
      {25, 10, 25, 10, 35, 10, up},  // below: origin and b-end exchange, a moves along
  };
  for (const Case& c : cases) {
    auto section = std::make_unique<TCrossSection>();
    Place(*section, {}, kX, kY, 5);
    section->constrainClicksToAtoms = false;
    Click(*section, 20, 20);
    Click(*section, 30, 20);
    Click(*section, c.bx, c.by);
    ASSERT_TRUE(section->unitCellDefined) << c.by;
    const TUnitCell& cell = *section->definedUnitCell;
    EXPECT_NEAR(cell.origin.x, c.ox, 1e-6) << c.by;
    EXPECT_NEAR(cell.origin.y, c.oy, 1e-6) << c.by;
    EXPECT_NEAR(cell.edgeAEnd.x, c.ax, 1e-6) << c.by;
    EXPECT_NEAR(cell.edgeAEnd.y, c.ay, 1e-6) << c.by;
    EXPECT_GT(cell.edgeBEnd.y, cell.origin.y);
    EXPECT_NEAR(cell.gamma, c.gamma, 1e-3) << c.by;
  }
}

TEST_F(DefinedCell, AtomsOnTheNearFacesBelongToTheCellThoseOnTheFarAOrBFacesDoNot) {
  struct Case {
    double x, y, z;
    bool in;
    double u, v, w;
  };
  // Cell from (10, 10): a = b = 10, c = 10 deep.
  const Case cases[] = {
      {15, 15, 5, true, 0.5, 0.5, 0.5},
      {19.995, 15, 5, false, 0, 0, 0},  // u = 0.9995: the next cell's
      {10.004, 15, 5, true, 0, 0.5, 0.5},  // u = 0.0004 onto the face
      {15, 15, 9.995, true, 0.5, 0.5, 0},  // w = 0.9995 folds onto the base
      {15, 19.999, 5, false, 0, 0, 0},
      {15, 15, -0.5, false, 0, 0, 0},
      {9.9, 15, 5, false, 0, 0, 0},
  };
  std::vector<crystaltest::Site> sites;
  for (const Case& c : cases) sites.push_back({29, c.x, c.y, c.z});
  auto section = Free<TCrossSection>(sites, 10);
  ASSERT_TRUE(section->unitCellDefined);
  section->SetUnitCellAtoms();
  const TUnitCell& cell = *section->definedUnitCell;
  std::vector<std::array<double, 3>> got;
  for (long i = 0; i < cell.atomCount; ++i) got.push_back({cell.atoms[i].x, cell.atoms[i].y, cell.atoms[i].z});
  std::vector<std::array<double, 3>> want;
  for (const Case& c : cases)
    if (c.in) want.push_back({c.u, c.v, c.w});
  ASSERT_EQ(got.size(), want.size());
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  for (size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-4) << i << " " << k;
}

TEST_F(DefinedCell, ACellWhoseNormalPointsAgainstZStillCoversTheSlab) {
  // a up and to the right, b to the right of it: a x b points along -z.
  auto section = std::make_unique<TCrossSection>();
  std::vector<TAtom> atoms = {crystaltest::MakeAtom({29, 20, 17, 2}), crystaltest::MakeAtom({29, 20, 17, 8})};
  Place(*section, atoms, kX, kY, 10);
  section->constrainClicksToAtoms = false;
  Click(*section, 10, 10);
  Click(*section, 15, 30);
  Click(*section, 30, 15);
  ASSERT_TRUE(section->unitCellDefined);
  section->SetUnitCellAtoms();
  EXPECT_EQ(section->definedUnitCell->atomCount, 2);
}

TEST_F(DefinedCell, OneLayerOrAllLayers) {
  std::vector<crystaltest::Site> sites = {{29, 15, 15, 0}, {29, 15, 15, 2}, {29, 12, 12, 2}, {29, 15, 15, 4}};
  for (bool all : {false, true}) {
    ScriptedMessages().clear();
    auto section = Free<TCrossSection>(sites, 6);
    section->CreateLayers(0);
    ASSERT_GE(section->layerNames.size(), 4);
    section->currentLayer = 1;  // the atoms at z = 2
    ScriptedMessages().questionAnswers = {all};
    section->SetUnitCellAtoms();
    EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Question).size(), 1u);
    const TUnitCell& cell = *section->definedUnitCell;
    if (all) {
      EXPECT_EQ(cell.atomCount, 4);
      continue;
    }
    // A thin layer sits in the middle of its cell.
    ASSERT_EQ(cell.atomCount, 2);
    for (long i = 0; i < 2; ++i) EXPECT_NEAR(cell.atoms[i].z, 0.5, 1e-6);
  }
}

TEST_F(DefinedCell, HiddenAtomsAreAskedForOnce) {
  for (bool include : {false, true}) {
    ScriptedMessages().clear();
    auto section = Free<TCrossSection>({{29, 15, 15, 1}, {26, 12, 12, 1}, {26, 14, 14, 1}}, 4);
    for (int i = 0; i < section->screenAtomCount; ++i)
      if (section->screenAtoms[i].atom.atomicNumber == 26) section->screenAtoms[i].SetDrawingState(kDrawHidden);
    ScriptedMessages().questionAnswers = {include};
    section->SetUnitCellAtoms();
    EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Question),
              std::vector<QString>{"There are Hidden Atoms. Include in the Unit Cell?"});
    EXPECT_EQ(section->definedUnitCell->atomCount, include ? 3 : 1);
  }
}

TEST_F(DefinedCell, ACellWithoutAtomsSaysSo) {
  auto section = Free<TCrossSection>({{29, 50, 50, 1}}, 4);
  section->SetUnitCellAtoms();
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Unit Cell contains no atoms"});
  EXPECT_EQ(section->definedUnitCell->atomCount, 0);
}

TEST_F(DefinedCell, DimmedAtomsAreNotSlicedAndAreCounted) {
  auto section = Free<TCrossSection>({{29, 15, 15, 0}, {29, 15, 15, 5}, {26, 12, 12, 5}}, 10);
  for (int i = 0; i < section->screenAtomCount; ++i)
    if (section->screenAtoms[i].atom.atomicNumber == 26) section->screenAtoms[i].atom.visibility = 0.5f;
  ScriptedMessages().fileAnswers = {Out("dim")};
  {
    SliceDialogAnswer two(2);
    section->SliceDefinedUnitCell();
  }
  EXPECT_EQ(ScriptedMessages().messages(),
            std::vector<QString>{"There were 1 atoms that were not included in the slicing"});
  EXPECT_TRUE(QFile::exists(Out("dim_0.at")));
  EXPECT_TRUE(QFile::exists(Out("dim_1.at")));
}

TEST_F(DefinedCell, AFolderThatCannotBeWrittenIsReportedAndTheCellStays) {
  auto section = Free<TCrossSection>({{29, 15, 15, 0}, {29, 15, 15, 5}}, 10);
  const QString base = Out("missing/folder/cut");
  ScriptedMessages().fileAnswers = {base};
  {
    SliceDialogAnswer two(2);
    section->SliceDefinedUnitCell();
  }
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Unable to open the file " + base + "_0.at !"});
  EXPECT_TRUE(section->unitCellDefined);
}

TEST_F(DefinedCell, SliceNamesOutsideLatin1AreKept) {
  auto section = Free<TCrossSection>({{29, 15, 15, 0}, {29, 15, 15, 5}}, 10);
  const QString base = Out(QString::fromUtf8("\xce\xa9-\xe5\x88\x87\xe7\x89\x87"));
  ScriptedMessages().fileAnswers = {base + ".at"};
  {
    SliceDialogAnswer two(2);
    section->SliceDefinedUnitCell();
  }
  EXPECT_TRUE(QFile::exists(base + "_0.at"));
  EXPECT_TRUE(QFile::exists(base + "_1.at"));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(DefinedCell, TheInterfaceAsksTheFileFirstAndShowsInAnAdvancedWindow) {
  auto interface = CopperWithCell<TInterface>();
  ASSERT_TRUE(interface->unitCellDefined);
  // No window: each text goes to the log once.
  EXPECT_TRUE(ScriptedMessages().log.startsWith("Origin of unit cell (0.00A , 0.00A)\n\nLattice"));
  {
    SliceDialogAnswer two(2);
    interface->SliceDefinedUnitCell();  // the file dialog is cancelled first
    EXPECT_EQ(two.seen, 0);
  }
  ScriptedMessages().fileAnswers = {Out("if")};
  {
    SliceDialogAnswer cancel(0);
    interface->SliceDefinedUnitCell();
    EXPECT_EQ(cancel.seen, 1);
  }
  EXPECT_FALSE(QFile::exists(Out("if_0.at")));
  EXPECT_TRUE(interface->unitCellDefined);
  interface->DisplayDefinedUnitCell();
  ASSERT_NE(gShown, nullptr);
  EXPECT_TRUE(gShownAdvanced);
  EXPECT_STREQ(gShown->name, "Unit Cell From Interface");
  EXPECT_EQ(gShown->numBasisAtoms, 4);
}

TEST_F(DefinedCell, InfoTextsFollowTheKindsWindow) {
  crystaltest::InfoWindow window;
  auto section = std::make_unique<TCrossSection>();
  section->window = &window;
  section->WriteInfo("Origin\n");
  EXPECT_EQ(window.infos, std::vector<std::string>{"Origin\n"});
  EXPECT_EQ(ScriptedMessages().log, "Origin\n\n");  // the cross-section also logs

  ScriptedMessages().clear();
  crystaltest::InfoWindow other;
  auto interface = std::make_unique<TInterface>();
  interface->window = &other;
  interface->WriteInfo("Origin\n");
  EXPECT_EQ(other.infos, std::vector<std::string>{"Origin\n"});
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());
  section->window = nullptr;
  interface->window = nullptr;
}

}  // namespace
