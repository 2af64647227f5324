// Menu refresh with a cross-section or an interface window in front: labels,
// enabled and checked states of the shared actions.

#include <QDockWidget>
#include <cmath>

#include "app/TClipboard.h"
#include "app/UnavailableCommands.h"
#include "drawing/TAreaSelection.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

// A screen rectangle as the area's 2D selection.
class TestRectangle : public TAreaSelection {
 public:
  // Points on the edges count as inside. The limits must stay equal to those of SelectionRect
  // below, or the two would describe different selections.
  bool IsInside(QPointF& p, bool) override { return p.x() >= 0 && p.x() <= 100 && p.y() >= 0 && p.y() <= 100; }
  // Ignoring the call keeps the selection defined from its creation on, as IsDefined answers true
  // whatever was set.
  void SetDefined(bool) override {}
  bool IsDefined() override { return true; }
  FRect SelectionRect() override { return FRect(QRectF(0, 0, 100, 100)); }
};
// The caller owns the new object; the precipitate test hands it to the area's currentSelection.
TAreaSelection* MakeTestRectangle() { return new TestRectangle; }

// An action's name with the text expected for each window kind.
struct Label {
  const char* action;
  const char* crossSection;
  const char* interface;
};

TEST_F(SectionWindowTest, EditMenuLabelsOfEachWindow) {
  const Label labels[] = {{"actionCopy", "Copy Cross Section", "Copy Interface"},
                          {"actionDuplicate", "Duplicate Cross Section", "Duplicate Interface"},
                          {"actionSelect_All", "Select All Atoms", "Select All Atoms"}};
  // The cross-section stays open when the interface opens, so the second round also shows that the
  // labels follow the front window and do not keep the earlier text.
  for (bool interface : {false, true}) {
    if (interface) OpenInterface(silicon.get(), germanium.get());
    else OpenSection(silicon.get());
    // Texts and states are brought up to date when a menu is shown, so this has to come before any
    // action is read.
    ShowMenu("menuEdit");
    for (const Label& l : labels) {
      QAction* a = Action(l.action);
      ASSERT_NE(a, nullptr) << l.action;
      EXPECT_EQ(a->text(), interface ? l.interface : l.crossSection) << l.action;
      EXPECT_TRUE(a->isEnabled()) << l.action;
    }
  }
}

// Undo takes back the newest annotation: with none it is off, not silent.
TEST_F(SectionWindowTest, UndoLastAnnotationIsOnOnlyWithAnAnnotation) {
  for (bool interface : {false, true}) {
    TSectionWindow* w = interface ? static_cast<TSectionWindow*>(OpenInterface(silicon.get(), germanium.get()))
                                  : OpenSection(silicon.get());
    ShowMenu("menuEdit");
    EXPECT_EQ(Action("actionUndo")->text(), "Undo Last Annotation") << interface;
    EXPECT_FALSE(Action("actionUndo")->isEnabled()) << interface;
    // The annotation goes straight into the model, without a command, and the action reflects it
    // only once the menu is shown again.
    w->Model()->AddObject(new TObject);
    ShowMenu("menuEdit");
    EXPECT_TRUE(Action("actionUndo")->isEnabled()) << interface;
  }
}

// Lattice options act on the reciprocal lattice shown: off while only the real one is.
TEST_F(SectionWindowTest, ReciprocalLatticeOptionsFollowTheLatticeShown) {
  OpenSection(silicon.get());
  ShowMenu("menuView");
  EXPECT_FALSE(Action("actionReciprocal_Lattice_Options")->isEnabled());
  // The command changes the lattice shown, but the options action is read only after another menu
  // refresh.
  Dispatch("dsRc");
  ShowMenu("menuView");
  EXPECT_TRUE(Action("actionReciprocal_Lattice_Options")->isEnabled());
}

TEST_F(SectionWindowTest, ModelViewActionsAreEnabledInBothWindows) {
  for (bool interface : {false, true}) {
    TSectionWindow* w = interface ? static_cast<TSectionWindow*>(OpenInterface(silicon.get(), germanium.get()))
                                  : OpenSection(silicon.get());
    // Starting from wire frame, the three checks cover a style that can be chosen, the current one
    // and one that is not current.
    Dispatch("wFrm");
    ShowMenu("menuDisplay_Style");
    EXPECT_TRUE(Action("actionBall_and_Stick")->isEnabled()) << interface;
    EXPECT_TRUE(Action("actionWire_Frame")->isChecked()) << interface;
    EXPECT_FALSE(Action("actionSpace_Filling")->isChecked()) << interface;
    // In modelView, 1 is wire frame.
    EXPECT_EQ(w->Model()->modelView, 1);
  }
}

TEST_F(SectionWindowTest, PrecipitatesNeedPenetratingLatticesAndASelection) {
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  struct Case {
    // Mode 4 is the one that allows precipitates, and only together with a selection. The four
    // rows pair modes 3 and 4 with and without one, so neither condition alone can switch the
    // actions on.
    int buildMode;
    bool selection;
    bool enabled;
  } cases[] = {{3, false, false}, {3, true, false}, {4, false, false}, {4, true, true}};
  for (const Case& c : cases) {
    // The mode is written straight to the field, so only the menu's own condition is tested and
    // the interface is not built again.
    w->interfaceObject->latticeDisplayMode = c.buildMode;
    // The selection of the round before is dropped first, otherwise the row for mode 4 without a
    // selection would still find the one from mode 3.
    w->drawingArea->currentSelection.reset();
    if (c.selection) w->drawingArea->currentSelection.reset(MakeTestRectangle());
    ShowMenu("menuEdit");
    EXPECT_EQ(Action("actionCreate_A_Precipitate")->isEnabled(), c.enabled) << c.buildMode << c.selection;
    EXPECT_EQ(Action("actionCreate_B_Precipitate")->isEnabled(), c.enabled) << c.buildMode << c.selection;
    // The texts are checked in the disabled rows too. Si comes from crystal A and Ge from crystal
    // B, in the order given to OpenInterface.
    EXPECT_EQ(Action("actionCreate_A_Precipitate")->text(), "Create Si Precipitate");
    EXPECT_EQ(Action("actionCreate_B_Precipitate")->text(), "Create Ge Precipitate");
  }
  w->drawingArea->currentSelection.reset();
}

TEST_F(SectionWindowTest, ThirdUnitCellClickSwapsTheExportAndCellActions) {
  TCrossSectionWindow* w = OpenSection(silicon.get(), 20, 20);
  TCrossSection* s = w->crossSection;
  ASSERT_GT(s->screenAtomCount, 3);
  // Origin, a-end along the screen x and b-end along the screen y, on atoms.
  const SAtom& o = s->screenAtoms[s->screenAtomCount / 2];
  // The first atom that fits is kept for each direction. One for a lies within half a pixel of the
  // origin's height and more than 10 pixels to the side; one for b is the same with the axes
  // exchanged. The conditions exclude each other, so the three corners are different atoms and not
  // on one line.
  const SAtom* a = nullptr;
  const SAtom* b = nullptr;
  for (int i = 0; i < s->screenAtomCount; ++i) {
    const SAtom& t = s->screenAtoms[i];
    if (!a && std::fabs(t.screenY - o.screenY) < 0.5 && std::fabs(t.screenX - o.screenX) > 10) a = &t;
    if (!b && std::fabs(t.screenX - o.screenX) < 0.5 && std::fabs(t.screenY - o.screenY) > 10) b = &t;
  }
  // Both pointers are read just below, so a model without such neighbours has to stop the test
  // here.
  ASSERT_TRUE(a && b);
  // Clicks are whole pixels, so the positions are rounded to the nearest one: 99.7 gives 100,
  // where plain truncation would give 99.
  const QPoint corners[] = {QPoint(int(std::lround(o.screenX)), int(std::lround(o.screenY))),
                            QPoint(int(std::lround(a->screenX)), int(std::lround(a->screenY))),
                            QPoint(int(std::lround(b->screenX)), int(std::lround(b->screenY)))};
  // The checks run before each click, that is with no, one and two corners set. The actions must
  // stay as they are through all three and change only after the last click.
  for (QPoint p : corners) {
    ShowMenu("menuFILE");
    ShowMenu("menuInterface_Options");
    EXPECT_TRUE(Action("actionSave_As_XYZ_File")->isEnabled());
    EXPECT_TRUE(Action("actionSave_View_As_XYZ_File")->isEnabled());
    EXPECT_FALSE(Action("actionSave_Unit_Cell")->isEnabled());
    // The corner goes straight to the model, so no mouse event or drawing area takes part.
    s->DefineUCell(p, false, false);
  }
  ASSERT_TRUE(s->unitCellDefined);
  ShowMenu("menuFILE");
  ShowMenu("menuInterface_Options");
  // Once the cell is complete, the two exports of the whole model go off as the unit cell actions
  // come on.
  EXPECT_FALSE(Action("actionSave_As_XYZ_File")->isEnabled());
  EXPECT_FALSE(Action("actionSave_View_As_XYZ_File")->isEnabled());
  for (const char* name : {"actionShow_Defined_Unit_Cell", "actionSave_Unit_Cell", "actionSlice_Unit_Cell_To_Files"})
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
}

TEST_F(SectionWindowTest, CrossSectionMenuOfEachWindow) {
  OpenSection(silicon.get());
  ShowMenu("menuInterface_Options");
  EXPECT_TRUE(Action("actionXSectionInterfaceEdit")->isEnabled());
  EXPECT_FALSE(Action("actionXSectionInterfaceOptions")->isEnabled());
  EXPECT_EQ(Action("actionCreate_Crystal")->text(), "Create Crystal From Cross-Section");
  EXPECT_FALSE(Action("actionNew_Cross_Section")->isEnabled());
  // No command has touched this setting, so the check mark shows the state of a newly opened
  // window.
  EXPECT_TRUE(Action("actionConstrain_Clicks_To_Atoms")->isChecked());
  OpenInterface(silicon.get(), germanium.get());
  ShowMenu("menuInterface_Options");
  EXPECT_TRUE(Action("actionXSectionInterfaceOptions")->isEnabled());
  EXPECT_EQ(Action("actionCreate_Crystal")->text(), "Create Crystal From Interface");
}

TEST_F(SectionWindowTest, PasteAtomsReadsMergeWhileAPasteWaits) {
  TCrossSectionWindow* w = OpenSection(silicon.get(), 12, 12);
  Dispatch("sall");
  Dispatch("copA");
  ShowMenu("menuEdit");
  EXPECT_EQ(Action("actionPaste_Atoms")->text(), "Paste Atoms");
  EXPECT_TRUE(Action("actionPaste_Atoms")->isEnabled());
  // This first paste leaves the atoms waiting in pasteBuffer, and the menu then names what the
  // same action would do next.
  Dispatch("pstA");
  ASSERT_NE(w->crossSection->pasteBuffer, nullptr);
  ShowMenu("menuEdit");
  EXPECT_EQ(Action("actionPaste_Atoms")->text(), "Merge Atoms");
}

TEST_F(SectionWindowTest, ViewAndDisplayMenus) {
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  Dispatch("dsRc");
  Dispatch("shGr");
  ShowMenu("menuView");
  EXPECT_TRUE(Action("actionReciprocal_Lattice")->isChecked());
  EXPECT_FALSE(Action("actionReal_Lattice")->isChecked());
  EXPECT_TRUE(Action("actionShow_Grid")->isChecked());
  EXPECT_TRUE(Action("actionEdit_Grid")->isEnabled());
  // The interface offers each crystal's lattice options in its area's menu instead.
  EXPECT_FALSE(Action("actionReciprocal_Lattice_Options")->isEnabled());
  ShowMenu("menuDisplay_Option");
  EXPECT_FALSE(Action("actionUse_OpenGL")->isEnabled());
  // The label names what the action would do, not the present state: the sidebar is hidden here,
  // so it reads Show, while the control strip is visible and reads Hide.
  EXPECT_EQ(Action("actionToggleLeftDockVisibility")->text(), "Show Sidebar");
  // The dock is shown directly, not through the action, so the label has to follow the dock's real
  // visibility at the next refresh.
  w->infoDock->show();
  ShowMenu("menuDisplay_Option");
  EXPECT_EQ(Action("actionToggleLeftDockVisibility")->text(), "Hide Sidebar");
  EXPECT_EQ(Action("actionBottomDockVisibility")->text(), "Hide Control Strip");
  // For the movie action the expected state is taken from UnavailableTip: an empty tip means it
  // should be enabled, any text that it should be off. The check thus holds with or without an
  // encoder.
  ShowMenu("menuCommands");
  EXPECT_TRUE(Action("actionRandomize_Atoms")->isEnabled());
  // Held off while the program has no movie encoder.
  EXPECT_EQ(Action("actionCreateMovie")->isEnabled(), UnavailableTip("actionCreateMovie").isEmpty());
  EXPECT_FALSE(Action("actionExtend_Crystal")->isEnabled());
}

}  // namespace
}  // namespace sectionwindowtest
