// The crystal window's menu refresh (enabled, checked and labels per state of
// the window and its crystal) and its display commands (what each changes in
// the crystal or the window, and that only the front window acts).

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <array>
#include <deque>
#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "crystal/CrystalSelectedAtoms.h"
#include "app/TClipboard.h"
#include "core/Colors.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "app/TDisplayObjectList.h"
#include "app/WindowCommands.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectList.h"
#include "formats/PDBStructure.h"
#include "tests/crystalwindow/CrystalWindowMenusTestSupport.h"
#include "drawing/TCrystalDrawingArea.h"

using namespace crystalwindowtest;

namespace {

// An annotation that tells when it is deleted.
class CountedObject : public TObject {
 public:
  // The counter belongs to the caller and is written by the destructor, so it has to outlive this
  // object.
  explicit CountedObject(int* deletions) : deletions_(deletions) {}
  ~CountedObject() override { ++*deletions_; }

 private:
  int* deletions_;
};

class CrystalWindowMenus : public MenuWindowTest {
 protected:
  // A deletion counter that outlives the windows TearDown deletes (with their
  // annotations): a test's own local is gone by then.
  int& Counter() { return counters.emplace_back(0); }
  // A deque, because adding at its end leaves references to earlier elements valid, and Counter
  // hands out such references; a vector could move its elements. As a fixture member it is
  // destroyed after TearDown has run.
  std::deque<int> counters;
};

TEST_F(CrystalWindowMenus, FileMenuLabelsFollowTheTitleAndTheFileState) {
  TCrystalWindow* w = Open(Silicon());
  ASSERT_EQ(w->windowTitle(), "Si");
  struct Case {
    // Save follows modified alone, Save As follows hasFile alone, and Revert needs both. The label
    // names the document once it has a file; until then it is the plain "Save...".
    bool hasFile, modified;
    const char* saveLabel;
    bool save, saveAs, revert;
  } cases[] = {
      {false, false, "Save...", false, false, false},
      {false, true, "Save...", true, false, false},
      {true, false, "Save \"Si\"", false, true, false},
      {true, true, "Save \"Si\"", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saveLabel + std::string(c.modified ? " modified" : ""));
    // The state is written into the crystal directly, so no file is needed. The refresh reads it
    // when the menu is about to show, hence the call after both assignments.
    w->crystal->hasFile = c.hasFile;
    w->crystal->modified = c.modified;
    w->on_actionFileMenuAboutToShow();
    EXPECT_EQ(Action("actionSave")->text(), c.saveLabel);
    EXPECT_EQ(Action("actionSave")->isEnabled(), c.save);
    EXPECT_EQ(Action("actionSave_As")->isEnabled(), c.saveAs);
    EXPECT_EQ(Action("actionRevert_to_Saved")->isEnabled(), c.revert);
    EXPECT_TRUE(Action("actionSave_As_CIF_File")->isEnabled());
  }
  EXPECT_EQ(Action("actionSave_As")->text(), "Save \"Si\" As...");
  EXPECT_EQ(Action("actionSave_As_CIF_File")->text(), "Export \"Si\" As CIF File...");
  EXPECT_EQ(Action("actionSave_As_XYZ_File")->text(), "Export \"Si\" As XYZ File...");
  EXPECT_EQ(Action("actionSlice_Unit_Cell_to_File")->text(), "Slice \"Si\" Unit Cell To Files...");
  EXPECT_EQ(Action("actionRevert_to_Saved")->text(), "Revert \"Si\" To Saved");
}

TEST_F(CrystalWindowMenus, EditMenuFollowsAnnotationsSelectionsAndTheOptionKey) {
  TCrystalWindow* w = Open(Silicon());
  // The first refresh sees a fresh window with no annotation and no selection, which gives the
  // resting state of the menu. The second one below sees the same window after its state has been
  // changed.
  w->on_actionEditMenuAboutToShow();
  EXPECT_EQ(Action("actionCopy")->text(), "Copy Crystal");
  EXPECT_TRUE(Action("actionCopy")->isEnabled());
  EXPECT_FALSE(Action("actionUndo")->isEnabled());  // no annotation
  EXPECT_FALSE(Action("actionCut")->isEnabled());
  EXPECT_FALSE(Action("actionDeselectAllAtoms")->isEnabled());
  EXPECT_FALSE(Action("actionCut_Atoms")->isEnabled());  // no 3D selection
  EXPECT_TRUE(Action("actionLoad_Background_Image")->isEnabled());
  EXPECT_FALSE(Action("actionRemove_Background_Image")->isEnabled());
  EXPECT_FALSE(Action("actionScale_Background_Image")->isEnabled());
  EXPECT_FALSE(Action("actionScale_Background_Image")->isChecked());
  EXPECT_EQ(Action("actionSelect_All")->text(), "Select Visible Atoms");
  EXPECT_EQ(Action("actionCut_Atoms")->text(), "Cut Atoms inside of Selection");

  int& deletions = Counter();
  auto* note = new CountedObject(&deletions);
  // The crystal takes the annotation and deletes it with the window, after this function has
  // returned; that is why the count comes from Counter and not from a local variable.
  w->crystal->AddObject(note);
  note->Select(true);
  w->crystal->atomsSelected = true;
  // With Option held the cut entry changes its meaning from the atoms inside the selection to
  // those outside, and the label has to say so before the user chooses it.
  w->optionDown = true;
  w->on_actionEditMenuAboutToShow();
  EXPECT_EQ(Action("actionUndo")->text(), "Undo Last Annotation");
  EXPECT_TRUE(Action("actionUndo")->isEnabled());
  EXPECT_TRUE(Action("actionCut")->isEnabled());
  EXPECT_TRUE(Action("actionDelete")->isEnabled());
  EXPECT_TRUE(Action("actionDeselectAllAtoms")->isEnabled());
  EXPECT_EQ(Action("actionDeselectAllAtoms")->text(), "DeSelect All Atoms");
  EXPECT_EQ(Action("actionCut_Atoms")->text(), "Cut Atoms outside of Selection");
}

// Cut Atoms and Copy Atoms follow the atoms selected, at once (their
// shortcuts work before the Edit menu opens): Select Visible Atoms turns them
// on; Copy puts the atoms on the clipboards, Cut takes them out of the cell,
// and DeSelect All Atoms turns them off again.
TEST_F(CrystalWindowMenus, CopyAndCutAtomsFollowTheSelectedAtoms) {
  TCrystalWindow* w = Open(Silicon());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  w->on_actionEditMenuAboutToShow();
  EXPECT_FALSE(Action("actionCopy_Atoms")->isEnabled());
  EXPECT_FALSE(Action("actionCut_Atoms")->isEnabled());
  // Counted once the window is exposed and before anything is selected or cut. Both the number of
  // atoms copied and the number cut are measured against it.
  const int shown = w->crystal->screenAtomCount;
  ASSERT_GT(shown, 0);

  // Copy and Cut also end the selection, so both entries go off after them and the atoms have to
  // be selected anew before the next command. Cut comes last because it changes the crystal.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool enabled;
  } steps[] = {
      {"Select Visible Atoms", [w] { w->doCommandSelectAll(); }, true},
      {"DeSelect All Atoms", [w] { w->doCommandDeselectAllAtoms(); }, false},
      {"Select Visible Atoms again", [w] { w->doCommandSelectAll(); }, true},
      {"Copy Atoms", [w] { DispatchWindowCommand(w, FourCC("copA")); }, false},
      {"Select Visible Atoms a third time", [w] { w->doCommandSelectAll(); }, true},
      {"Cut Atoms", [w] { DispatchWindowCommand(w, FourCC("cutA")); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Checked before the menu refresh, which would otherwise hide a command that failed to update
    // the entries itself. The same checks follow after the refresh to catch one that disagrees.
    EXPECT_EQ(Action("actionCopy_Atoms")->isEnabled(), step.enabled);
    EXPECT_EQ(Action("actionCut_Atoms")->isEnabled(), step.enabled);
    w->on_actionEditMenuAboutToShow();  // the menu agrees
    EXPECT_EQ(Action("actionCopy_Atoms")->isEnabled(), step.enabled);
    EXPECT_EQ(Action("actionCut_Atoms")->isEnabled(), step.enabled);
    if (std::string(step.what) == "Copy Atoms") {
      // Paste returns a new list with atoms of its own, or null. The caller owns both the list and
      // the atoms, hence the two deletions below.
      QList<TAtom*>* copied = gAtomClipboard.Paste();
      ASSERT_NE(copied, nullptr);
      EXPECT_EQ(copied->size(), shown);
      qDeleteAll(*copied);
      delete copied;
      EXPECT_EQ(SelectedScreenAtomCount(*w->crystal), 0);
    }
  }
  // Cut took every atom shown out of the cell.
  int cut = 0;
  // Cut atoms stay in the screen list and are marked with kDrawCut, so the loop still finds them.
  // Each comparison adds 0 or 1.
  for (int i = 0; i < w->crystal->screenAtomCount; ++i) cut += w->crystal->screenAtoms[i].drawingState == kDrawCut;
  EXPECT_EQ(cut, shown);
  EXPECT_TRUE(w->crystal->modified);
  // The atom clipboard is global and would carry the copied atoms into the tests that follow.
  gAtomClipboard.Clear();
}

TEST_F(CrystalWindowMenus, ViewMenuChecksTheLatticeModeAndOnlyEverEnablesTheOptions) {
  TCrystalWindow* w = Open(Silicon());
  // The real lattice comes back at the end, so that the options entry, switched on by modes 1 and
  // 2, is seen to go off again and the tick is seen to return to its first place.
  struct Case {
    int mode;
    bool options;
  } cases[] = {{0, false}, {1, true}, {2, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    w->crystal->latticeView = c.mode;
    w->on_actionViewMenuAboutToShow();
    EXPECT_TRUE(Action("actionReal_Lattice")->isEnabled());
    EXPECT_EQ(Action("actionReal_Lattice")->isChecked(), c.mode == 0);
    EXPECT_EQ(Action("actionReciprocal_Lattice")->isChecked(), c.mode == 1);
    EXPECT_EQ(Action("actionReal_Reciprocal_Lattice")->isChecked(), c.mode == 2);
    EXPECT_TRUE(Action("actionReciprocal_Lattice")->isEnabled());  // QPainter renderer
    // Mode 0 keeps what the base refresh gave it (disabled).
    EXPECT_EQ(Action("actionReciprocal_Lattice_Options")->isEnabled(), c.options);
  }
  EXPECT_FALSE(Action("actionRemove_Annotations")->isEnabled());
  int& deletions = Counter();
  // One annotation is enough to enable the entry. It need not be selected, unlike for the commands
  // of the Edit menu that act on a selection.
  w->crystal->AddObject(new CountedObject(&deletions));
  w->on_actionViewMenuAboutToShow();
  EXPECT_TRUE(Action("actionRemove_Annotations")->isEnabled());
}

TEST_F(CrystalWindowMenus, DisplayOptionsShowTheCrystalsFlagsAndTheDockLabels) {
  TCrystalWindow* w = Open(Silicon());
  TCrystal& c = *w->crystal;
  // Pairs each menu entry with the crystal member it displays. The pointer to member lets one loop
  // set the flags and another read the ticks, so a further toggle needs just a row here.
  struct Flag {
    const char* action;
    bool TCrystal::*flag;
  } flags[] = {{"actionShow_Bonds", &TCrystal::showBonds},
               {"actionShowPolyhedra", &TCrystal::showPolyhedra},
               {"actionDrawZoneAxis", &TCrystal::drawZoneAxis},
               {"actionDraw_Unit_Cell_Outline", &TCrystal::drawUnitCellOutline},
               {"actionDraw_Origin", &TCrystal::drawOrigin},
               {"actionDraw_Labels", &TCrystal::drawLabels}};
  // Both values are tried, because a tick that never changed would agree with one of them.
  for (bool on : {true, false}) {
    for (const Flag& f : flags) c.*f.flag = on;
    w->on_actionDisplayOptionMenuAboutToShow();
    for (const Flag& f : flags) {
      SCOPED_TRACE(f.action);
      EXPECT_TRUE(Action(f.action)->isEnabled());
      EXPECT_EQ(Action(f.action)->isChecked(), on);
    }
  }
  EXPECT_FALSE(Action("actionEditPolyhedra")->isEnabled());  // no coordination sites
  EXPECT_FALSE(Action("actionDraw_Bonds_not_in_visible_Layer")->isEnabled());
  EXPECT_TRUE(Menu("menuDisplay_Style")->isEnabled());
  EXPECT_TRUE(Menu("menuBackground_color")->isEnabled());
  EXPECT_TRUE(Action("actionUse_OpenGL")->isEnabled());
  EXPECT_FALSE(Action("actionUse_OpenGL")->isChecked());
  // The choice of renderer is open while the real lattice is shown and closed in the reciprocal
  // view.
  c.latticeView = 1;
  w->on_actionDisplayOptionMenuAboutToShow();
  EXPECT_FALSE(Action("actionUse_OpenGL")->isEnabled());

  // Without docks the labels stay; with them they follow the visibility.
  EXPECT_EQ(Action("actionToggleLeftDockVisibility")->text(), "Show Side Panel");
  // The docks are children of the window, so Qt deletes them with it. The window has to be shown
  // before the labels are read, since a dock in a hidden window does not count as visible in Qt,
  // even after its own show().
  w->leftDock = new QDockWidget(w);
  w->bottomDock = new QDockWidget(w);
  w->addDockWidget(Qt::LeftDockWidgetArea, w->leftDock);
  w->addDockWidget(Qt::BottomDockWidgetArea, w->bottomDock);
  w->show();
  // The two docks are put in opposite states and swapped afterwards. Labels that were tied to the
  // wrong dock, or that offered the present state instead of the change, would fail in one of the
  // rounds.
  w->leftDock->show();
  w->bottomDock->hide();
  w->on_actionDisplayOptionMenuAboutToShow();
  EXPECT_EQ(Action("actionToggleLeftDockVisibility")->text(), "Hide Sites");
  EXPECT_EQ(Action("actionBottomDockVisibility")->text(), "Show Info Panel");
  w->leftDock->hide();
  w->bottomDock->show();
  w->on_actionDisplayOptionMenuAboutToShow();
  EXPECT_EQ(Action("actionToggleLeftDockVisibility")->text(), "Show Sites");
  EXPECT_EQ(Action("actionBottomDockVisibility")->text(), "Hide Info Panel");
  EXPECT_TRUE(Action("actionBottomDockVisibility")->isEnabled());
}

TEST_F(CrystalWindowMenus, StyleAndColourMenusTickTheCurrentOne) {
  TCrystalWindow* w = Open(Silicon());
  // The position in this table is the value of modelView: 0 for ball and stick, 1 for wire frame,
  // 2 for space filling. Reordering it would break the comparison of i with style.
  const char* styles[] = {"actionBall_and_Stick", "actionWire_Frame", "actionSpace_Filling"};
  for (int style = 0; style < 3; ++style) {
    w->crystal->modelView = style;
    w->on_actionDisplayStyleMenuAboutToShow();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Action(styles[i])->isChecked(), i == style) << styles[i];
      EXPECT_TRUE(Action(styles[i])->isEnabled()) << styles[i] << ": any style can be chosen";
    }
  }
  // The entries stand in the order of the CrystalWindowColor values, because the loop below turns
  // the index straight into that type. The list must keep step with the enumeration.
  const char* colours[] = {"actionNoColor", "actionBlack", "actionWhite", "actionRed",
                           "actionGreen",   "actionBlue",  "actionChooseColor"};
  for (int colour = 0; colour < 7; ++colour) {
    w->windowColor = CrystalWindowColor(colour);
    w->on_actionWindowColorMenuAboutToShow();
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(Action(colours[i])->isChecked(), i == colour) << colours[i];
      EXPECT_TRUE(Action(colours[i])->isEnabled()) << colours[i] << ": any colour can be chosen";
    }
  }
}

// Through the menu as the user meets it: the Model View menu opens (its
// refresh runs), the entry is chosen and the application hands its code to
// the front window. A disabled entry would do nothing.
TEST_F(CrystalWindowMenus, ModelViewMenuSwitchesTheStyle) {
  TCrystalWindow* w = Open(Silicon());
  // The connected actions look up gFrontWindow when they are triggered, so it must point to this
  // window by then.
  gFrontWindow = w;
  const std::pair<const char*, uint32_t> entries[] = {
      {"actionBall_and_Stick", FourCC("blSt")}, {"actionWire_Frame", FourCC("wFrm")},
      {"actionSpace_Filling", FourCC("Fill")},  {"actionNoColor", FourCC("trns")},
      {"actionRed", FourCC("red ")}};
  for (const auto& [name, code] : entries) {
    // The code is copied into a local variable and captured by value, since the lambda runs long
    // after this turn of the loop has ended.
    const int command = int(code);
    QObject::connect(Action(name), &QAction::triggered, qApp,
                     [command] { DispatchWindowCommand(gFrontWindow, command); });
  }
  // No menu pops up here, so the signal that Qt would send on opening is emitted by hand. It has
  // to come first: the refresh it starts decides whether trigger() has any effect.
  auto choose = [&](const char* menu, const char* name) {
    emit Menu(menu)->aboutToShow();
    Action(name)->trigger();
  };
  // Starts from ball and stick, so that each choice below is a real change of style and the last
  // one has to lead back to it.
  w->doCommandDrawBallAndSticks();
  ASSERT_EQ(w->crystal->modelView, 0);
  choose("menuDisplay_Style", "actionSpace_Filling");
  EXPECT_EQ(w->crystal->modelView, 2);
  EXPECT_FLOAT_EQ(w->crystal->atomSizeFactor, 2.0f);
  choose("menuDisplay_Style", "actionWire_Frame");
  EXPECT_EQ(w->crystal->modelView, 1);
  choose("menuDisplay_Style", "actionBall_and_Stick");
  EXPECT_EQ(w->crystal->modelView, 0);
  // The ticks are brought up to date when the menu is about to show, so it is opened once more
  // before they are read.
  emit Menu("menuDisplay_Style")->aboutToShow();
  EXPECT_TRUE(Action("actionBall_and_Stick")->isChecked());
  EXPECT_FALSE(Action("actionWire_Frame")->isChecked());

  // Black is the starting colour, so neither red nor none can be there by accident when it is
  // checked.
  ASSERT_EQ(w->windowColor, kWindowColorBlack);
  choose("menuBackground_color", "actionRed");
  EXPECT_EQ(w->windowColor, kWindowColorRed);
  choose("menuBackground_color", "actionNoColor");
  EXPECT_EQ(w->windowColor, kWindowColorNone);
}

TEST_F(CrystalWindowMenus, OctahedralParticleNeedsACubicCell) {
  // The shape of the cell decides, not the group: three equal edges and three right angles. The P1
  // row passes although group 1 is not cubic. The last row has equal edges but an angle of 120
  // degrees and fails, and the tetragonal one fails on its third edge of 5 against 4.
  struct Case {
    const char* what;
    crystaltest::Cell cell;
    int group;
    bool enabled;
  } cases[] = {
      {"Fm-3m", {4.05, 4.05, 4.05, 90, 90, 90}, 225, true},
      {"P23, the first cubic group", {5, 5, 5, 90, 90, 90}, 195, true},
      {"cubic cell in P1", {4, 4, 4, 90, 90, 90}, 1, true},
      {"tetragonal P4/mmm", {4, 4, 5, 90, 90, 90}, 123, false},
      {"hexagonal P6_3/mmc", {3.2, 3.2, 3.2, 90, 90, 120}, 194, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A window opened later comes to the front, so each case refreshes the menus from the front
    // window; from behind, the refresh would do nothing.
    TCrystalWindow* w = Open(crystaltest::MakeCrystal(c.cell, c.group, {{29, 0, 0, 0}}));
    w->on_actionCommandsMenuAboutToShow();
    EXPECT_EQ(Action("actionCreateOctahedralParticleFromCube")->isEnabled(), c.enabled);
    EXPECT_TRUE(Action("actionShow_Crystal_Data")->isEnabled());
    EXPECT_TRUE(Action("actionCreateMovie")->isEnabled());
    EXPECT_TRUE(Menu("menuCreate_Diffraction_Pattern")->isEnabled());
  }
}

TEST_F(CrystalWindowMenus, WindowsInterfaceAndPatternMenus) {
  TCrystalWindow* w = Open(Silicon());
  // These menus have separate refresh methods, so each is called just before its own entries are
  // checked. The first two also have an entry that must stay disabled for a plain crystal.
  w->on_actionWindowsMenuAboutToShow();
  EXPECT_TRUE(Action("actionViewSiteProperties")->isEnabled());
  EXPECT_FALSE(Action("actionViewSiteProperties")->isChecked());
  EXPECT_FALSE(Action("actionViewPolyhedraProperties")->isEnabled());

  w->on_actionInterfaceOptionsMenuAboutToShow();
  EXPECT_TRUE(Action("actionNew_Cross_Section")->isEnabled());
  EXPECT_TRUE(Action("actionNew_Interface")->isEnabled());
  EXPECT_FALSE(Action("actionCreate_Crystal")->isEnabled());

  w->on_actionCreateDiffractionPatternMenuAboutToShow();
  EXPECT_TRUE(Action("actionKinematical_SAD_Pattern")->isEnabled());
  EXPECT_TRUE(Action("actionKinematical_CBED_Pattern")->isEnabled());
}

TEST_F(CrystalWindowMenus, ABackWindowRefreshesNothing) {
  TCrystalWindow* back = Open(Silicon());
  // The window behind is given a state that a refresh would make visible: a modified crystal with
  // a file would enable Save and label it with the title, and lattice mode 1 would tick the
  // reciprocal lattice.
  back->crystal->hasFile = true;
  back->crystal->modified = true;
  back->crystal->latticeView = 1;
  Open(Silicon());  // in front now
  // The actions are set to values that the refresh of the back window would overwrite. The text
  // matches no label the menu uses, so its survival shows that nothing was written.
  Action("actionSave")->setText("untouched");
  Action("actionSave")->setEnabled(false);
  Action("actionReciprocal_Lattice")->setChecked(false);
  back->on_actionFileMenuAboutToShow();
  back->on_actionViewMenuAboutToShow();
  back->on_actionCreateDiffractionPatternMenuAboutToShow();
  EXPECT_EQ(Action("actionSave")->text(), "untouched");
  EXPECT_FALSE(Action("actionSave")->isEnabled());
  EXPECT_FALSE(Action("actionReciprocal_Lattice")->isChecked());
}

// ---- display commands

TEST_F(CrystalWindowMenus, TogglesFlipTheirFlagOnlyInTheFrontWindow) {
  // The commands and the flags they flip are held as member pointers, so the same row can be
  // applied to the front window and to the one behind it.
  struct Case {
    const char* what;
    void (TCrystalWindow::*command)();
    bool TCrystal::*flag;
  } cases[] = {
      {"shade atoms", &TCrystalWindow::doCommandToggleShadeAtoms, &TCrystal::shadedBalls},
      {"zone axis", &TCrystalWindow::doCommandToggleDrawZoneAxis, &TCrystal::drawZoneAxis},
      {"outline", &TCrystalWindow::doCommandToggleDrawUnitCellOutline, &TCrystal::drawUnitCellOutline},
      {"origin", &TCrystalWindow::doCommandToggleDrawOrigin, &TCrystal::drawOrigin},
      {"labels", &TCrystalWindow::doCommandToggleDrawLabels, &TCrystal::drawLabels},
      {"bonds", &TCrystalWindow::doCommandToggleShowBonds, &TCrystal::showBonds},
  };
  // The order matters: the window opened last is in front, so the first one takes the part of the
  // back window.
  TCrystalWindow* back = Open(Silicon());
  TCrystalWindow* front = Open(Silicon());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The command runs twice. The first call must flip the flag and the second must restore it,
    // which also hands the crystal to the next case unchanged.
    const bool before = front->crystal->*c.flag;
    (front->*c.command)();
    EXPECT_EQ(front->crystal->*c.flag, !before);
    (front->*c.command)();
    EXPECT_EQ(front->crystal->*c.flag, before);
    const bool backBefore = back->crystal->*c.flag;
    (back->*c.command)();
    EXPECT_EQ(back->crystal->*c.flag, backBefore);
  }
  // Smoothing is kept in the window and not in the crystal, so it does not fit the table. The back
  // window is expected to hold its initial value, true, after its own command.
  const bool antiAliased = front->drawAntiAliased;
  front->doCommandToggleDrawAntiAliased();
  EXPECT_NE(front->drawAntiAliased, antiAliased);
  back->doCommandToggleDrawAntiAliased();
  EXPECT_TRUE(back->drawAntiAliased);
}

TEST_F(CrystalWindowMenus, DisplayStylesSetTheAtomSizeFactor) {
  TCrystalWindow* w = Open(Silicon());
  // The order of the steps is part of the check. Wire frame sets no factor, so it shows 2.0 after
  // space filling and 0.5 after ball and stick; run alone it could prove neither.
  struct Step {
    void (TCrystalWindow::*command)();
    int style;
    float factor;
  } steps[] = {
      {&TCrystalWindow::doCommandDrawSpaceFilling, 2, 2.0f},
      {&TCrystalWindow::doCommandDrawWireFrame, 1, 2.0f},  // keeps the previous factor
      {&TCrystalWindow::doCommandDrawBallAndSticks, 0, 0.5f},
      {&TCrystalWindow::doCommandDrawWireFrame, 1, 0.5f},
  };
  for (const Step& s : steps) {
    (w->*s.command)();
    EXPECT_EQ(w->crystal->modelView, s.style);
    EXPECT_FLOAT_EQ(w->crystal->atomSizeFactor, s.factor);
  }
}

TEST_F(CrystalWindowMenus, BackgroundCommandsSetTheColourNotTheCustomValue) {
  TCrystalWindow* w = Open(Silicon());
  // Gives the custom colour a value that none of the fixed backgrounds uses. The commands switch
  // windowColor alone, so the custom red must still read 100 after each of them.
  w->backgroundColor = RGBColorF{100, 200, 300};
  struct Case {
    void (TCrystalWindow::*command)();
    CrystalWindowColor colour;
  } cases[] = {{&TCrystalWindow::doCommandNoBackground, kWindowColorNone},
               {&TCrystalWindow::doCommandWhiteBackground, kWindowColorWhite},
               {&TCrystalWindow::doCommandRedBackground, kWindowColorRed},
               {&TCrystalWindow::doCommandGreenBackground, kWindowColorGreen},
               {&TCrystalWindow::doCommandBlueBackground, kWindowColorBlue},
               {&TCrystalWindow::doCommandBlackBackground, kWindowColorBlack}};
  for (const Case& c : cases) {
    (w->*c.command)();
    EXPECT_EQ(w->windowColor, c.colour);
    EXPECT_EQ(w->CustomWindowColor().red, 100);
  }
  // Opening another window sends w to the back, where the red command must be ignored. Black is
  // the last row of the table above, so w is black at this point and a change to red would show.
  TCrystalWindow* front = Open(Silicon());
  w->doCommandRedBackground();
  EXPECT_EQ(w->windowColor, kWindowColorBlack);
  EXPECT_EQ(front->windowColor, kWindowColorBlack);
}

TEST_F(CrystalWindowMenus, NumberOfUnitCellsClampsAndSkipsEqualCounts) {
  TCrystalWindow* w = Open(SimpleCubic(29, 3.61));
  // Counts below 1 are raised to 1, so {0, -3, 2} becomes 1 x 1 x 2 cells.
  const int first[3] = {0, -3, 2};
  w->drawNumberOfUnitCells(first);
  EXPECT_EQ(w->crystal->na, 1);
  EXPECT_EQ(w->crystal->nb, 1);
  EXPECT_EQ(w->crystal->nc, 2);

  // The same counts again rebuild nothing: the scale stays where it was put.
  w->crystal->scale = 1234.5f;
  // These are the counts after clamping, not the ones first asked for, so they equal what the
  // crystal holds. The odd scale set just before serves as a marker: a rebuild would compute the
  // scale anew and wipe it out.
  const int same[3] = {1, 1, 2};
  w->drawNumberOfUnitCells(same);
  EXPECT_FLOAT_EQ(w->crystal->scale, 1234.5f);

  // A real change of counts has to rebuild the block, so here the marker must be gone.
  const int more[3] = {3, 2, 2};
  w->drawNumberOfUnitCells(more);
  EXPECT_EQ(w->crystal->na, 3);
  EXPECT_NE(w->crystal->scale, 1234.5f);

  // A count beyond the 16-bit range does not wrap into a small or negative one.
  const int huge[3] = {70000, 1, 1};
  // Cut down to 16 bits, 70000 would become 70000 - 65536 = 4464. The count is held at the upper
  // limit, 32767, instead.
  w->drawNumberOfUnitCells(huge);
  EXPECT_EQ(w->crystal->na, 32767);
}

TEST_F(CrystalWindowMenus, MoreUnitCellsOfADepositedEntryShowItsSymmetryMates) {
  // A two-atom entry in P 21 21 21 opens as deposited: the atoms once, unmoved.
  auto* structure = new PDBStructure;
  // The PDB format reads its fields by column, so the blanks inside these records matter and must
  // be kept when the text is edited.
  ASSERT_TRUE(structure->readText(
      "CRYST1   10.000   12.000   14.000  90.00  90.00  90.00 P 21 21 21    4\n"
      "ATOM      1  C   MOL A   1       1.000   2.000  -3.000  1.00  0.00           C\n"
      "ATOM      2  O   MOL A   1       2.200   2.000  -3.000  1.00  0.00           O\n"
      "END\n"));
  // The structure is handed to the crystal and is not deleted here.
  TCrystalWindow* w = Open(std::make_unique<TCrystal>(structure));
  EXPECT_EQ(w->crystal->numCellAtoms, 2);
  // The view atoms hold fractions of the cell, so z is multiplied by the edge c = 14 to get back
  // to the deposited value. An atom moved into the cell would have z = 11 instead of -3.
  EXPECT_NEAR(w->crystal->viewAtoms[0].z * 14.0, -3.0, 1e-6);
  const int two[3] = {2, 1, 1};
  w->drawNumberOfUnitCells(two);
  // The four operators fill the cell; the block shows it twice.
  EXPECT_FALSE(w->crystal->asDeposited);
  // Two deposited atoms times four operators make 8 atoms in the cell, and two cells along a make
  // 16 on the screen.
  EXPECT_EQ(w->crystal->numCellAtoms, 8);
  EXPECT_EQ(w->crystal->na, 2);
  EXPECT_EQ(w->crystal->screenAtomCount, 16);
}

TEST_F(CrystalWindowMenus, UndoRemovesAndDeletesTheNewestAnnotationInAnyWindow) {
  TCrystalWindow* w = Open(Silicon());
  // Both annotations share one counter, so it tells how many have gone. Which one went is read
  // from the list: the older must be the one left.
  int& deletions = Counter();
  auto* oldest = new CountedObject(&deletions);
  auto* newest = new CountedObject(&deletions);
  w->crystal->AddObject(oldest);
  w->crystal->AddObject(newest);
  Open(Silicon());  // another window in front: undo still acts
  w->doCommandUndo();
  EXPECT_EQ(deletions, 1);
  ASSERT_EQ(w->crystal->objectList->count, 1);
  EXPECT_EQ(w->crystal->objectList->GetLastObject(), oldest);
  // Undo above had to work from behind; for Remove Annotations the window is brought to the front
  // first. It deletes the remaining object, which takes the counter from 1 to 2.
  MakeFrontWindow(w);
  w->doCommandRemoveAnnotations();
  EXPECT_EQ(deletions, 2);
  w->doCommandUndo();  // empty: nothing
  EXPECT_EQ(deletions, 2);
}

TEST_F(CrystalWindowMenus, DeselectAllClearsTheSelection) {
  TCrystalWindow* w = Open(Silicon());
  // The selection is held in two places, the list of indices and the flag that menus look at. Both
  // are filled here because clearing one alone would leave them in contradiction.
  w->crystal->selectedAtoms = {0, 1};
  w->crystal->atomsSelected = true;
  w->doCommandDeselectAllAtoms();
  EXPECT_TRUE(w->crystal->selectedAtoms.isEmpty());
  EXPECT_FALSE(w->crystal->atomsSelected);
}

TEST_F(CrystalWindowMenus, CopyPutsACrystalOnTheClipboardAndEnablesPaste) {
  TCrystalWindow* w = Open(Silicon());
  // Switched off beforehand, so that the enabled state found later can be put down to the copy
  // command.
  Action("actionPaste")->setEnabled(false);
  w->doCommandCopy();
  TObject* clip = gClipBoard->ClipObject();
  ASSERT_TRUE(clip);
  // The type is confirmed before the cast below. The clipboard holds a plain TObject pointer, and
  // a static_cast makes no check of its own.
  ASSERT_EQ(clip->GetObjectType(), FourCC("crys"));
  auto* copy = static_cast<TCrystal*>(clip);
  EXPECT_NE(copy, w->crystal);
  EXPECT_EQ(copy->numAtoms, w->crystal->numAtoms);
  EXPECT_EQ(copy->spaceGroup, 227);
  EXPECT_TRUE(Action("actionPaste")->isEnabled());

  // Pasting the crystal opens a second copy in a black window; the clipboard keeps its own.
  w->setWindowColor(kWindowColorWhite);
  // The source window is white at this point, so a pasted window that took over its colour would
  // be noticed. The count is taken just before the paste because other windows are already open.
  const int before = TCrystalWindow::numberOfCrystalWindows;
  w->doCommandPaste();
  ASSERT_EQ(TCrystalWindow::numberOfCrystalWindows, before + 1);
  // New crystal windows are appended to the list, so the last one is the window just pasted.
  TCrystalWindow* pasted = gCrystalWindowList.last();
  EXPECT_NE(pasted->crystal, copy);
  EXPECT_EQ(pasted->windowColor, kWindowColorBlack);
  EXPECT_EQ(pasted->crystal->numAtoms, w->crystal->numAtoms);
  EXPECT_EQ(gClipBoard->ClipObject(), copy);
  // The paste left another window in front, and the next one is meant for w.
  MakeFrontWindow(w);

  // A pasted shape joins the drawing area's objects; the clipboard keeps it.
  auto* shape = new TObject();
  // Paste chooses its way by this code: a crystal opens a window, a shape goes to the drawing
  // area. A plain TObject is enough, as the type is all that is needed here.
  shape->objectType = FourCC("shap");
  gClipBoard->AddObjectToClipBoard(shape);
  // The crystal copy it held goes with it (the leak check sees it otherwise).
  w->doCommandPaste();
  ASSERT_TRUE(w->crystalArea);
  ASSERT_TRUE(w->crystalArea->displayList);
  // The count of one shows that the crystal pasted before did not end up among the drawing area's
  // objects.
  EXPECT_EQ(w->crystalArea->displayList->count, 1);
  EXPECT_EQ(gClipBoard->ClipObject(), shape);

  // Other document kinds need windows this version does not have yet.
  ScriptedMessages().clear();
  // The type is changed on the object the clipboard already holds, which makes the next paste meet
  // a kind it cannot open. The messages were cleared just before, so exactly one is expected.
  shape->objectType = FourCC("xsec");
  w->doCommandPaste();
  // The original type is put back before the clipboard lets go of the object, and the null that
  // follows leaves nothing on the global clipboard for later tests.
  shape->objectType = FourCC("shap");
  gClipBoard->AddObjectToClipBoard(nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("does not have yet"));
}

TEST_F(CrystalWindowMenus, DuplicateOpensACopyWithTheSameCustomColour) {
  TCrystalWindow* w = Open(Silicon());
  // A custom colour has two parts, the kind and the value behind it. Both are set, because a
  // duplicate that copied the kind alone would show some other colour.
  w->setWindowColor(kWindowColorCustom);
  w->backgroundColor = RGBColorF{1000, 2000, 3000};
  const int before = TCrystalWindow::numberOfCrystalWindows;
  w->doCommandDuplicate();
  ASSERT_EQ(TCrystalWindow::numberOfCrystalWindows, before + 1);
  TCrystalWindow* copy = gCrystalWindowList.last();
  EXPECT_NE(copy->crystal, w->crystal);
  // The copy takes the title of its source with a number added, so the two windows can be told
  // apart.
  EXPECT_EQ(copy->windowTitle(), "Si-1");
  EXPECT_EQ(copy->windowColor, kWindowColorCustom);
  EXPECT_EQ(copy->CustomWindowColor().green, 2000);
  EXPECT_EQ(copy->crystal->numAtoms, w->crystal->numAtoms);
}

TEST_F(CrystalWindowMenus, ReciprocalLatticeIsMadeOnceAndColouredForTheWindow) {
  // The lattice is drawn in the contrast of the background: white on black and black on white. For
  // red no colour is passed at all, so the expected value of that row is not looked at.
  struct Case {
    CrystalWindowColor colour;
    bool coloured;
    RGBColorF expected;
  } cases[] = {{kWindowColorBlack, true, RGBColorF{65535, 65535, 65535}},
               {kWindowColorWhite, true, RGBColorF{0, 0, 0}},
               {kWindowColorRed, false, RGBColorF{0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.colour));
    // The counters are static and shared by the lattices of all cases, so they start from zero in
    // each one.
    FakeLattice::made = 0;
    FakeLattice::colourCalls = 0;
    // Replaces the maker of the lattice with one that returns the counting fake. It must be in
    // place before the view is switched, as the lattice is created on the first request.
    SetCrystalLatticeMaker([](TCrystal*) -> TCrystalLatticeView* { return new FakeLattice; });
    TCrystalWindow* w = Open(Silicon());
    w->setWindowColor(c.colour);
    w->doCommandViewReciprocalLattice();
    // The repeated call must find the lattice already there, so both the number made and the
    // number of colour calls stay at one.
    w->doCommandViewReciprocalLattice();
    EXPECT_EQ(w->crystal->latticeView, 1);
    EXPECT_EQ(FakeLattice::made, 1);
    EXPECT_EQ(FakeLattice::colourCalls, c.coloured ? 1 : 0);
    // One channel is enough, since white has 65535 and black has 0 in all three.
    if (c.coloured) EXPECT_EQ(FakeLattice::first.blue, c.expected.blue);
    w->doCommandViewRealAndReciprocalLattice();
    EXPECT_EQ(w->crystal->latticeView, 2);
    EXPECT_EQ(FakeLattice::made, 1);  // the lattice is reused
    w->doCommandViewRealLattice();
    EXPECT_EQ(w->crystal->latticeView, 0);
    // The maker is a global setting. Resetting it keeps the fake out of the tests that run
    // afterwards.
    SetCrystalLatticeMaker(nullptr);
  }
}

TEST_F(CrystalWindowMenus, LatticeOptionsRunOnlyInALatticeView) {
  TCrystalWindow* w = Open(Silicon());
  InstallCrystalLatticeMaker();
  InstallDiffractionWindows();
  int dialogs = 0;
  QString title;
  // The options dialog blocks its caller until it is closed, so the closing has to be arranged
  // beforehand. A timer of zero fires as soon as an event loop runs, which is then the dialog's
  // own, and finds it as the active modal widget. If there is none, the counter stays put.
  auto closeNextDialog = [&] {
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++dialogs;
        title = dialog->windowTitle();
        dialog->reject();
      }
    });
  };
  closeNextDialog();
  w->doSetReciprocalLatticeOptions();  // the real lattice is shown: no dialog
  // No dialog opened, so the timer is still waiting. It is used up here; left pending, it would
  // fire later and could be confused with the one started for the second attempt.
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs, 0);
  w->doCommandViewReciprocalLattice();
  // Read after switching the view, because the lattice exists from then on. Rejecting the dialog
  // must leave this limit exactly as it was.
  const float gMax = CrystalRecipLattice(w->crystal)->mMaxGVector;
  closeNextDialog();
  w->doSetReciprocalLatticeOptions();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(title, "Settings for Reciprocal Lattice of Si");
  EXPECT_EQ(CrystalRecipLattice(w->crystal)->mMaxGVector, gMax);  // cancelled
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  w->doCommandViewRealLattice();
  // Both the lattice maker and the dialogs are global, so both are taken out again.
  SetCrystalLatticeMaker(nullptr);
  SetDiffractionDialogs(nullptr);
}

// On the black crystal window the reciprocal lattice's index labels are
// written in white: what they add to the picture is light, never dark.
TEST_F(CrystalWindowMenus, ReciprocalLatticeLabelsShowOnTheBlackWindow) {
  TCrystalWindow* w = Open(Silicon());
  // The real maker is installed, since the labels must actually be painted; a fake would draw
  // nothing to compare.
  InstallCrystalLatticeMaker();
  w->resize(500, 420);
  w->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(w->windowColor, kWindowColorBlack);
  w->doCommandViewReciprocalLattice();
  TRecipLattice* lattice = CrystalRecipLattice(w->crystal);
  ASSERT_NE(lattice, nullptr);
  QWidget* area = w->crystalArea;
  ASSERT_NE(area, nullptr);
  // The same widget is pictured twice with nothing changed but this switch, so each pixel that
  // differs belongs to a label.
  lattice->mIndexDiffractionSpots = false;
  const QImage plain = area->grab().toImage();
  lattice->mIndexDiffractionSpots = true;
  const QImage labelled = area->grab().toImage();
  ASSERT_EQ(plain.size(), labelled.size());
  int light = 0, dark = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) == labelled.pixel(x, y)) continue;
      const int grey = qGray(labelled.pixel(x, y));
      // A changed pixel counts as light when its grey is above 128. It counts as dark only if it
      // was light before: 200 turning into 40 is dark, while a smoothed edge going from 0 to 90
      // counts as neither.
      light += grey > 128;
      dark += grey <= 128 && qGray(plain.pixel(x, y)) > 128;
    }
  // A margin of 50 pixels asks for readable writing and not just a few stray dots.
  EXPECT_GT(light, 50) << "no label shows";
  EXPECT_EQ(dark, 0);
  EXPECT_EQ(lattice->mTextColor, RGBwhite);
  w->doCommandViewRealLattice();
  SetCrystalLatticeMaker(nullptr);
}

TEST_F(CrystalWindowMenus, NewInterfaceFromABackWindowOnlyWhenItIsTheOnlyCrystalWindow) {
  TCrystalWindow* only = Open(Silicon());
  auto* other = new TWindow();  // a window of another kind in front
  // Hands the window to the fixture's list, so it is not deleted in the test body.
  otherWindows.push_back(other);
  MakeFrontWindow(other);
  // With a single crystal window there is no doubt which crystal is meant, so the command acts
  // even from behind and leaves its one message.
  only->doCommandNewInterface();
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  TCrystalWindow* second = Open(Silicon());
  // Now there are two crystal windows and neither is in front. The commands cannot tell which is
  // meant and stay silent, so the message count remains one.
  MakeFrontWindow(other);
  only->doCommandNewInterface();
  only->doCommandNewCrossSection();
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  MakeFrontWindow(second);
  // From the front both commands act again, whatever the number of windows, and add one message
  // each: 1 + 2 = 3.
  second->doCommandNewInterface();
  second->doCommandNewCrossSection();
  ASSERT_EQ(ScriptedMessages().messages().size(), 3u);
  EXPECT_TRUE(ScriptedMessages().messages()[2].contains("interface and cross-section windows"));
}

}  // namespace

namespace {

// The application's dispatch hands each menu code to the front crystal window.
TEST_F(CrystalWindowMenus, MenuCodesReachTheFrontCrystalWindow) {
  TCrystalWindow* back = Open(Silicon());
  TCrystalWindow* w = Open(Silicon());
  TCrystal& c = *w->crystal;
  // Each row pairs a four-character code with a condition that must be false before the dispatch
  // and true after it. Flags that start on are therefore tested for going off. The blank in "red "
  // belongs to the code.
  struct Case {
    const char* code;
    std::function<bool()> done;
  } cases[] = {
      {"sBnd", [&] { return c.showBonds; }},
      {"Lbls", [&] { return c.drawLabels; }},
      {"drOr", [&] { return c.drawOrigin; }},
      {"Outl", [&] { return !c.drawUnitCellOutline; }},
      {"Zone", [&] { return !c.drawZoneAxis; }},
      {"Shad", [&] { return !c.shadedBalls; }},
      {"Alis", [&] { return !w->drawAntiAliased; }},
      {"Fill", [&] { return c.modelView == 2; }},
      {"wFrm", [&] { return c.modelView == 1; }},
      {"red ", [&] { return w->windowColor == kWindowColorRed; }},
      {"trns", [&] { return w->windowColor == kWindowColorNone; }},
      {"gren", [&] { return w->windowColor == kWindowColorGreen; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    // Shows that the result is not there beforehand; otherwise a code that did nothing would pass.
    // It also ties the rows to their order, since space filling must not be followed by a row that
    // expects it again.
    EXPECT_FALSE(k.done());
    // Packs the characters with the first in the highest byte, so "red " becomes 0x72656420. The
    // casts to uint8_t keep a char with its top bit set from spreading its sign over the other
    // bytes.
    const uint32_t code = uint32_t(uint8_t(k.code[0])) << 24 | uint32_t(uint8_t(k.code[1])) << 16 |
                          uint32_t(uint8_t(k.code[2])) << 8 | uint32_t(uint8_t(k.code[3]));
    EXPECT_TRUE(DispatchWindowCommand(gFrontWindow, int(code)));
    EXPECT_TRUE(k.done());
  }
  // The window behind went through none of the changes: its bonds are still off and its background
  // is still black after all the codes have been sent.
  EXPECT_FALSE(back->crystal->showBonds);
  EXPECT_EQ(back->windowColor, kWindowColorBlack);
}

}  // namespace
