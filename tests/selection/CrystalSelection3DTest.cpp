// 3D selections applied to a crystal's screen atoms: selecting, tagging,
// cutting, dimming and hiding the atoms on either side of a cuboid.
//
// The crystal: P1, a = 4 A cubic, Cu at the origin and Na at the cell centre,
// shown as a closed 2 x 2 x 2 block: 27 Cu at Cartesian 0, 4, 8 A on each axis
// and 8 Na at 2 and 6 A. The box x in [-1, 5] A holds the Cu planes x = 0 and
// x = 4 (18 atoms) and the Na plane x = 2 (4 atoms): 22 inside, 13 outside.

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystalViewHooks.h"
#include "selection/T3DSelection.h"
#include "tests/common/TestSupport.h"
#include "tests/selection/SelectionTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;
using selectiontest::Box;

namespace {

// A crystal window with its own atom clipboard and selection display flags.
class CrystalWindowStandIn : public QWidget,
                             public TObjectWindow,
                             public TAtomClipboardHolder,
                             public TSelectionDisplayFlagsHolder {
 public:
  // Atoms are stored by value, so the tests can still count them after the crystal has changed its
  // own records.
  std::vector<TAtom> clipboard;
  // Counts calls rather than contents, which lets a test see a clear that found the clipboard
  // already empty.
  int clears = 0;
  TSelectionDisplayFlags flags;

  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  void clearAtomClipboard() override {
    clipboard.clear();
    ++clears;
  }
  void addAtomToClipboard(TAtom* atom) override { clipboard.push_back(*atom); }
  void printAtomClipboard() override {}
  QList<TAtom*>* getAtomsFromClipboard() override { return nullptr; }
  bool isAtomClipboardEmpty() override { return clipboard.empty(); }
  TSelectionDisplayFlags selectionDisplayFlags() const override { return flags; }
};

// Each test starts from a freshly built crystal. The table-driven tests call SetUp and TearDown
// again inside their loops, so every row also starts fresh; window is not rebuilt, so its clears
// and flags carry over from row to row.
class CrystalSelection3D : public ::testing::Test {
 protected:
  std::unique_ptr<TCrystal> crystal;
  CrystalWindowStandIn window;
  std::unique_ptr<T3DCuboidSelection> selection;

  void SetUp() override {
    // The scripted answers outlive a single test, so leftovers are dropped before anything can
    // read them.
    ScriptedMessages().clear();
    SetSelectionVolumeOf([](T3DSelection* s) -> TSelectionVolume* { return s; });
    crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}, {11, 0.5, 0.5, 0.5}});
    crystal->displayWidth = crystal->displayHeight = 400;
    crystal->displayRect = QRect(0, 0, 400, 400);
    crystal->scale = 20;
    crystal->CreateView(2, 2, 2);
    crystal->SetTransformationMatrix(crystal->zoneAxis);
    crystal->CreateUnitCellViewAtoms();
    crystal->SetCenter();
    crystal->UpdateViewAtoms();
    crystal->window = &window;
    // In y and z the box runs from -1 to 9 A and covers the whole block (0 to 8 A), so x alone
    // decides the side. The limit of 5 A falls between the Cu plane at 4 and the Na plane at 6,
    // clear of rounding.
    FVolume box = Box({-1, -1, -1}, {5, 9, 9});
    selection = std::make_unique<T3DCuboidSelection>(box, crystal.get());
  }
  // The selection goes first because it was built on a raw pointer to the crystal. The crystal
  // itself is kept, so a second run after a loop's own TearDown still has an object to write to.
  void TearDown() override {
    selection.reset();
    // window is declared after crystal and is therefore destroyed before it; without this the
    // crystal would be left pointing at a dead window.
    crystal->window = nullptr;
    // Both hooks are set through free functions, not on the fixture, so they are put back here to
    // keep them from reaching the next test.
    SetSelectionVolumeOf(nullptr);
    SetGroupDialogRunner(nullptr);
  }

  // Works from the fractional x and the 4 A cell edge, independently of the selection's own test:
  // x = 1 gives 4 A, inside; x = 1.5 gives 6 A, outside. No lower limit is needed, as no atom lies
  // below x = 0.
  bool Inside(const SAtom& s) const { return s.atom.x * 4 <= 5; }
  TAtom& Record(const SAtom& s) { return crystal->viewAtoms[s.viewIndex]; }
  // A screen atom carries two states: its own (own = true) and the one in its copy of the atom
  // record (own = false). Selecting and cutting show in the first, dimming and hiding in the
  // second.
  int CountState(DrawingState state, bool own) {
    int n = 0;
    for (int i = 0; i < crystal->screenAtomCount; ++i)
      n += (own ? crystal->screenAtoms[i].drawingState : crystal->screenAtoms[i].atom.drawingState) == state;
    return n;
  }
};

TEST_F(CrystalSelection3D, TheBlockIsWhatTheCasesAssume) {
  ASSERT_EQ(crystal->screenAtomCount, 35);
  int inside = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    // The atoms hold fractions of the cell edges while the box is given in A, so the point is
    // converted before the inside test.
    FPoint3D p = crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D(s.atom.x, s.atom.y, s.atom.z));
    EXPECT_EQ(selection->IsInside(p, false), Inside(s));
    inside += Inside(s);
  }
  EXPECT_EQ(inside, 22);
}

TEST_F(CrystalSelection3D, SelectingPassesOverHiddenAndTranslucentRecords) {
  struct Case {
    const char* what;
    bool useSelection;
    DrawingState naRecordState;
    float naOpacity;
    int selected;
  };
  const Case cases[] = {
      {"everything", false, kDrawNormal, 1.0f, 35},
      {"everything, Na hidden", false, kDrawHidden, 1.0f, 27},
      {"everything, Na translucent", false, kDrawNormal, 0.5f, 27},
      {"inside the box", true, kDrawNormal, 1.0f, 22},
      {"inside the box, Na hidden", true, kDrawHidden, 1.0f, 18},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < crystal->numAtoms; ++i)
      if (crystal->viewAtoms[i].atomicNumber == 11) {
        // The change goes to the records, not to the screen atoms. Losing the 8 Na leaves 27 of
        // 35, or 18 of 22 within the box.
        crystal->viewAtoms[i].drawingState = c.naRecordState;
        crystal->viewAtoms[i].visibility = c.naOpacity;
      }
    // Cleared first, so that the true expected below can only come from selectAllAtoms.
    crystal->atomsSelected = false;
    crystal->selectAllAtoms(c.useSelection ? selection.get() : nullptr);
    EXPECT_EQ(CountState(kDrawSelected, true), c.selected) << c.what;
    EXPECT_TRUE(crystal->atomsSelected) << c.what;
    crystal->deselectAllAtoms();
    EXPECT_EQ(CountState(kDrawSelected, true), 0) << c.what;
    EXPECT_FALSE(crystal->atomsSelected) << c.what;
    TearDown();
  }
}

TEST_F(CrystalSelection3D, CuttingTwiceEmptiesTheClipboardEachTimeAndAddsNothingTwice) {
  crystal->CutAtoms(selection.get(), true);
  EXPECT_EQ(window.clears, 1);
  EXPECT_EQ(window.clipboard.size(), 22u);
  EXPECT_TRUE(crystal->viewAtomsEdited);
  EXPECT_TRUE(crystal->modified);
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    EXPECT_EQ(s.drawingState, Inside(s) ? kDrawCut : kDrawNormal);
    EXPECT_EQ(s.atom.occupancy < 0, Inside(s));
  }
  // Screen atoms share records, and both Cu and Na have atoms in the box. Every record is
  // therefore marked by a negative occupancy, even though the copies in the 13 atoms outside keep
  // theirs.
  for (int i = 0; i < crystal->numAtoms; ++i) EXPECT_LT(crystal->viewAtoms[i].occupancy, 0);

  // Nothing is left to cut in the box, yet the clipboard is still cleared first: the count goes to
  // 2 and the 22 atoms of the first cut are gone.
  crystal->CutAtoms(selection.get(), true);
  EXPECT_EQ(window.clears, 2);
  EXPECT_TRUE(window.clipboard.empty());

  // Cut atoms cannot be picked, and a reset of the visibility keeps them cut.
  crystal->resetVisibility();
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    EXPECT_EQ(s.drawingState, Inside(s) ? kDrawCut : kDrawNormal);
    if (!Inside(s)) continue;
    QPoint p(static_cast<int>(s.screenX), static_cast<int>(s.screenY));
    SAtom hit;
    // An atom outside the box may lie under the same pixel, so a hit is allowed as long as it is
    // not one of the cut atoms.
    if (crystal->findAtom(p, &hit)) EXPECT_FALSE(Inside(*hit.sourceAtom));
  }
}

TEST_F(CrystalSelection3D, DimAndDrawWriteTheRecordStatesOfBothSides) {
  struct Case {
    const char* what;
    // A member pointer lets one loop drive all four operations, which share this signature.
    void (TCrystal::*operation)(T3DSelection*, bool);
    bool argument;
    TSelectionDisplayFlags flags;
    DrawingState inside, outside;
  };
  const TSelectionDisplayFlags reset;  // off, off, on, on
  TSelectionDisplayFlags dimOutside = reset, dimInside = reset, hideOutside = reset, hideInside = reset;
  dimOutside.dimOutside = true;
  dimInside.dimInside = true;
  hideOutside.drawOutside = false;
  hideInside.drawInside = false;
  // The side an operation names follows its argument, and the other side follows the window's
  // flags. For example, dimAtomsInside(false) with dimOutside set gives normal atoms inside and
  // dimmed ones outside.
  const Case cases[] = {
      {"dim inside", &TCrystal::dimAtomsInside, true, reset, kDrawDimmed, kDrawNormal},
      {"undim inside, outside flag off", &TCrystal::dimAtomsInside, false, reset, kDrawNormal, kDrawNormal},
      {"undim inside, outside flag on", &TCrystal::dimAtomsInside, false, dimOutside, kDrawNormal, kDrawDimmed},
      {"dim outside, inside flag on", &TCrystal::dimAtomsOutside, true, dimInside, kDrawDimmed, kDrawDimmed},
      {"hide inside, outside drawn", &TCrystal::drawAtomsInside, false, reset, kDrawHidden, kDrawNormal},
      {"draw inside, outside hidden", &TCrystal::drawAtomsInside, true, hideOutside, kDrawNormal, kDrawHidden},
      {"hide outside, inside hidden", &TCrystal::drawAtomsOutside, false, hideInside, kDrawHidden, kDrawHidden},
      {"draw outside", &TCrystal::drawAtomsOutside, true, reset, kDrawNormal, kDrawNormal},
  };
  // The rows share one crystal with no reset between them, so each call must overwrite what the
  // row before left behind; the first undim row starts from dimmed atoms.
  for (const Case& c : cases) {
    window.flags = c.flags;
    (crystal.get()->*c.operation)(selection.get(), c.argument);
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const SAtom& s = crystal->screenAtoms[i];
      EXPECT_EQ(s.atom.drawingState, Inside(s) ? c.inside : c.outside) << c.what;
      EXPECT_EQ(s.drawingState, kDrawNormal) << c.what;  // only the record copy changes
    }
  }
  crystal->resetVisibility();
  EXPECT_EQ(CountState(kDrawNormal, false), 35);
}

TEST_F(CrystalSelection3D, TagGroupsNameAndColourTheAtomsInsideOnlyWhenAccepted) {
  struct Case {
    const char* what;
    bool accept;
    int tag;
    bool colour;
    const char* name;  // expected name of the records inside
  };
  const Case cases[] = {
      {"cancelled", false, 7, false, ""},
      {"tag 12 with colour", true, 12, true, "12"},
      {"five digits cut to four", true, 123456, false, "1234"},
  };
  for (const Case& c : cases) {
    SetUp();
    crystal->nextTagGroup = 5;
    crystal->modified = false;
    // The dialog lambda captures nothing; a static can be read from it without a capture.
    static Case current;
    current = c;
    SetGroupDialogRunner([](QWidget* parent, TTagGroupChoice& choice) {
      // The dialog must open with the crystal's next free number already filled in.
      EXPECT_EQ(choice.tag, 5);
      if (!current.accept) return false;
      choice.tag = current.tag;
      choice.useColour = current.colour;
      choice.colour = RGBColorF{0, 0, 65535};
      return true;
    });
    const RGBColorF oldCu = crystal->basisAtoms[0].color;
    crystal->selectAllAtoms(nullptr);
    crystal->createTagGroupFromSelectedAtoms(selection.get());
    // Cu and Na both have atoms inside the box: both basis atoms are tagged.
    for (int b = 0; b < 2; ++b) EXPECT_STREQ(crystal->basisAtoms[b].name, c.name) << c.what;
    EXPECT_EQ(crystal->basisAtoms[0].color == RGBColorF({0, 0, 65535}), c.colour) << c.what;
    if (!c.colour) EXPECT_EQ(crystal->basisAtoms[0].color, oldCu) << c.what;
    EXPECT_EQ(crystal->modified, c.accept) << c.what;
    // The next number follows the full tag, not the shortened name: 123456 is shown as 1234 but
    // leads to 123457.
    EXPECT_EQ(crystal->nextTagGroup, c.accept ? c.tag + 1 : 5) << c.what;
    // Accepted: the selection is cleared; cancelled: it stays.
    EXPECT_EQ(CountState(kDrawSelected, true), c.accept ? 0 : 35) << c.what;
    TearDown();
  }
}

TEST_F(CrystalSelection3D, WithoutAGroupDialogTheTagNumberIsAskedFor) {
  // SetUp installs no dialog runner, so the number comes from the scripted integer prompt instead.
  ScriptedMessages().integerAnswers.push_back(42);
  // No atoms were selected and no volume is passed, yet the Na basis atom is still expected to
  // take the number.
  crystal->createTagGroupFromSelectedAtoms(nullptr);
  EXPECT_STREQ(crystal->basisAtoms[1].name, "42");
  EXPECT_EQ(crystal->nextTagGroup, 43);
}

}  // namespace
