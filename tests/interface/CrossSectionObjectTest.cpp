// What the cross-section keeps beside its geometry: atom styles refreshed from
// the crystal's basis, its bond types, and where its info texts go.

#include <gtest/gtest.h>

#include <QWidget>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "interface/TCrossSection.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

// Sections are built over small crystals, altered through their public fields or asked to write
// texts, and then their atom arrays, bond list or messages are read back. Each section works on
// its own crystal copy, so the style edits go into s->crystal and not into the crystal the test
// made. The scripted messages are shared state and are cleared before any text is compared. The
// last test needs no section and checks only the default record made from a crystal.
TScriptedMessages& ScriptedMessages();

namespace {

class InfoWindow : public QWidget, public TObjectWindow {
 public:
  std::vector<std::string> infos;
  uint32_t GetWindowKind() const override { return FourCC("CrsW"); }
  void DoUpdate() override {}
  void WriteInfo(const char* text) override { infos.emplace_back(text); }
};

TEST(CrossSectionObject, AColourChangeOfTheBasisRecoloursEveryAtomOfTheSiteButKeepsCutAtomsCut) {
  auto crystal = Copper();
  auto s = MakeSection(crystal.get(), {});
  ASSERT_GT(s->screenAtomCount, 10);
  // Off its lattice position, this atom could not be found again by comparing coordinates, yet the
  // loop below expects the new colour on it too.
  s->viewAtoms[2].x += 0.7;  // a moved atom
  s->screenAtoms[5].SetDrawingState(kDrawCut);
  // Remembered by its record index, not its place in screenAtoms, so the check holds even if the
  // screen atoms are reordered.
  const int cut = s->screenAtoms[5].viewIndex;
  const RGBColorF green{0, 65535, 0};
  s->crystal->basisAtoms[0].color = green;
  s->crystal->basisAtoms[0].radius = 2.0;
  s->UpdateAtomStyles();
  for (int i = 0; i < s->screenAtomCount; ++i) {
    const SAtom& a = s->screenAtoms[i];
    EXPECT_EQ(a.atom.color.green, 65535);
    EXPECT_EQ(a.atom.color.red, 0);
    EXPECT_EQ(a.atom.radius, 2.0);
    EXPECT_EQ(s->viewAtoms[a.viewIndex].color.green, 65535);
    EXPECT_EQ(a.drawingState, a.viewIndex == cut ? kDrawCut : kDrawNormal);
  }
  EXPECT_EQ(s->crystal->viewAtoms[0].color.green, 65535);
}

TEST(CrossSectionObject, TheBondTypesAreTheCrystalCopys) {
  auto crystal = Silicon();
  auto s = MakeSection(crystal.get(), {{1, 1, 0, 0}, 20, 20});
  ASSERT_TRUE(s->bondsCreated);
  ASSERT_EQ(s->bondList.GetNumberOfBonds(), s->crystal->bondList.GetNumberOfBonds());
  ASSERT_GT(s->bondList.GetNumberOfBonds(), 0);
  const TBondData* bond = s->bondList.GetBond(0);
  EXPECT_TRUE(bond->Joins(14, 14));
  // The Si-Si bond, a sqrt3 / 4 = 2.35 A, lies in its window.
  EXPECT_LE(bond->minimumDistance, 2.352);
  EXPECT_GE(bond->maximumDistance, 2.352);
}

TEST(CrossSectionObject, InfoTextsGoToTheWindowAndTheLog) {
  ScriptedMessages().clear();
  auto crystal = PrimitiveCubic();
  auto s = MakeSection(crystal.get(), {});
  s->WriteInfo("alone");
  s->WriteInfo(QStringLiteral("alone again"));
  EXPECT_EQ(ScriptedMessages().log, "alone\nalone again\n");

  InfoWindow window;
  s->window = &window;
  ScriptedMessages().clear();
  s->WriteInfo("both");
  s->WriteInfo(QString(300, QLatin1Char('w')));  // the window only, at most 255 characters
  EXPECT_EQ(ScriptedMessages().log, "both\n");
  ASSERT_EQ(window.infos.size(), 2u);
  EXPECT_EQ(window.infos[0], "both");
  EXPECT_EQ(window.infos[1], std::string(255, 'w'));
  // The window is declared after the section and so is destroyed first; without this the section
  // would end its life holding a dangling pointer.
  s->window = nullptr;
}

}  // namespace

namespace {

TEST(CrossSectionObject, TheCrystalWindowsRecordLooksDownZeroZeroOneOneRepeatDeep) {
  // With beta = 100 the repeat along [001] is c = 5.5, while the layer spacing is 5.5 sin 100 =
  // 5.42, so the 5.5 expected below tells the two apart.
  auto crystal = crystaltest::MakeCrystal({3, 4, 5.5, 90, 100, 90}, 1, {{29, 0, 0, 0}});
  const CrossSectionViewRecord r = DefaultCrossSectionViewRecord(crystal.get());
  EXPECT_EQ(r.crystal, crystal.get());
  EXPECT_EQ(r.zoneAxis, TVector(0, 0, 1, 0));
  EXPECT_EQ(r.width, 50);
  EXPECT_EQ(r.height, 50);
  EXPECT_EQ(r.depth, 10);
  EXPECT_EQ(r.specifiedDepth, 10);
  EXPECT_FLOAT_EQ(r.integralDepth, 5.5f);
  EXPECT_FLOAT_EQ(r.zoneAxisLength, 5.5f);
  EXPECT_TRUE(r.useIntegralDepth);
  EXPECT_FALSE(r.useFixedDepth);
  EXPECT_EQ(r.repeatCount, 1);
  EXPECT_FALSE(r.viewDirectionIsHKL);
}

}  // namespace
