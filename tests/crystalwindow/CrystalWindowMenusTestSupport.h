#pragma once
// The shared menu set as the application names it (actions children of the
// application, menus in the bar "menuBar"), a reciprocal lattice that counts
// what it is asked, and a fixture that builds and drops both around each test.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>
#include <string>

#include "crystal/TCrystalView.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

namespace crystalwindowtest {

class FakeLattice : public TCrystalLatticeView {
 public:
  // Counts constructions and never falls when a lattice is destroyed; compare with an earlier
  // reading or set it to 0 first.
  static inline int made = 0;
  static inline int colourCalls = 0;
  // Holds the first argument of the latest SetColours call, not of the earliest one; the second
  // colour is dropped.
  static inline RGBColorF first{};
  FakeLattice() { ++made; }
  void SetColours(const RGBColorF& a, const RGBColorF&) override {
    ++colourCalls;
    first = a;
  }
  // These four overrides leave no trace, so the counters cannot show that a label, a centre or a
  // drawing was requested.
  void SetZoneAxisLabel(bool) override {}
  void SetCentrePoint(int, int) override {}
  void Draw(QPainter&, QWidget*, const QRect&) override {}
  void Draw(QWidget*) override {}
};

// Silicon named "Si" (its window's title).
inline std::unique_ptr<TCrystal> Silicon() {
  auto crystal = windowcore::SiliconCrystal();
  crystal->SetName(QStringLiteral("Si"));
  return crystal;
}

// Equal edges a and right angles, with space group 1 adding no symmetry copies: the one site at
// the origin stays the cell's only atom.
inline std::unique_ptr<TCrystal> SimpleCubic(int z, double a) {
  return crystaltest::MakeCrystal({a, a, a, 90, 90, 90}, 1, {{z, 0, 0, 0}});
}

class MenuWindowTest : public windowcore::WindowTest {
 protected:
  void SetUp() override {
    windowcore::WindowTest::SetUp();
    const char* plain[] = {
        "actionClose", "actionSave", "actionSave_As", "actionSave_As_CIF_File", "actionSave_As_XYZ_File",
        "actionSave_View_As_XYZ_File", "actionSlice_Unit_Cell_to_File", "actionSave_Window_As_Image",
        "actionRevert_to_Saved", "action_New", "actionPrint", "actionUndo", "actionRedo", "actionCut", "actionCopy",
        "actionPaste", "actionDelete", "actionDuplicate", "actionCut_Atoms", "actionCopy_Atoms", "actionPaste_Atoms",
        "actionCreate_A_Precipitate", "actionCreate_B_Precipitate", "actionLoad_Background_Image",
        "actionRemove_Background_Image", "actionDeselectAllAtoms", "actionSelect_All",
        "actionReciprocal_Lattice_Options", "actionRemove_Annotations", "actionShow_Crystal_Data",
        "actionDraw_Crystal", "actionCreate_Precipitate", "actionScale_Unit_Cell_Volume", "actionExtend_Crystal",
        "actionRandomize_Atoms", "actionCreateMovie", "actionCreateOctahedralParticleFromCube",
        "actionCreateSurface", "actionConvert_Symmetry_Operators", "actionDefine_Bonds", "actionEditPolyhedra",
        "actionEditSiteProperties", "actionCrystalSurfaceDetermination", "actionDrawNumberOfUnitCells",
        "actionPlaneControl", "actionNew_Cross_Section", "actionXSectionInterfaceEdit",
        "actionXSectionInterfaceOptions", "actionCreate_Crystal", "actionShow_Defined_Unit_Cell",
        "actionSave_Unit_Cell", "actionSlice_Unit_Cell_To_Files", "actionViewSiteProperties",
        "actionViewPolyhedraProperties", "actionKinematical_SAD_Pattern", "actionPowder_Diffraction_Pattern",
        "actionKinematical_CBED_Pattern", "actionCreateNanotube", "actionCreateCubeOctahedralParticle",
        "actionCreateIcosahedralParticle", "actionCreateIcosiDodecahedralParticle", "actionCreateSphericalShapes"};
    // Qt ignores setChecked on an action that is not checkable, so a name whose check state
    // matters belongs in this list. Each starts unchecked.
    const char* checkable[] = {
        "actionScale_Background_Image", "actionReal_Lattice", "actionReciprocal_Lattice",
        "actionReal_Reciprocal_Lattice", "actionShow_Bonds", "actionShowPolyhedra", "actionUse_OpenGL",
        "actionDraw_Unit_Cell_Outline", "actionDraw_Origin", "actionDraw_Labels", "actionDrawZoneAxis",
        "actionDraw_Bonds_not_in_visible_Layer", "actionOutline_Atoms_not_in_Layer", "actionBall_and_Stick",
        "actionWire_Frame", "actionSpace_Filling", "actionNoColor", "actionBlack", "actionWhite", "actionRed",
        "actionGreen", "actionBlue", "actionChooseColor"};
    for (const char* name : plain) Make(name, false);
    for (const char* name : checkable) Make(name, true);
    // These two need real wording, so setText replaces the "stale" text that Make gives.
    Make("actionToggleLeftDockVisibility", false)->setText("Show Side Panel");
    Make("actionBottomDockVisibility", false)->setText("Show Bottom Panel");
    bar = std::make_unique<QMenuBar>();
    bar->setObjectName("menuBar");
    for (const char* name : {"menuFILE", "menuEdit", "menuView", "menuCommands", "menuDisplay_Option",
                             "menuInterface_Options", "menuWindows"}) {
      QMenu* m = bar->addMenu(name);
      m->setObjectName(name);
    }
    // Submenus come last because AddSubmenu looks its parent up in the bar and uses the result
    // without a null check.
    AddSubmenu("menuCommands", "menuCreate_Diffraction_Pattern");
    AddSubmenu("menuDisplay_Option", "menuDisplay_Style");
    AddSubmenu("menuDisplay_Option", "menuBackground_color");
  }
  // The loop walks a copy of gCrystalWindowList, so a window leaving the list as it dies cannot
  // upset the iteration.
  void TearDown() override {
    // Also the windows that commands opened, and other kinds the test made.
    for (TCrystalWindow* w : QList<TCrystalWindow*>(gCrystalWindowList)) delete w;
    // A QPointer turns null once its window is gone, so one the test already deleted is harmless
    // here.
    for (auto& w : otherWindows) delete w.data();
    windowcore::WindowTest::TearDown();
    // qApp outlives the test; actions left on it would share names with the next SetUp's, and
    // findChild could return an old one.
    for (auto& entry : actions) delete entry.second;
    actions.clear();
    bar.reset();
  }

  // A missing name records a failure but still returns null, and the test runs on.
  QAction* Action(const char* name) {
    auto* a = qApp->findChild<QAction*>(name);
    EXPECT_TRUE(a) << name;
    return a;
  }
  // The search is recursive, so submenus are found too; an unknown name gives null with no failure
  // recorded.
  QMenu* Menu(const char* name) { return bar->findChild<QMenu*>(name); }

  // Raw pointers that TearDown deletes: a test must not delete an action itself.
  std::map<std::string, QAction*> actions;
  std::unique_ptr<QMenuBar> bar;
  // Windows that are not TCrystalWindow must be added here by the test to be deleted in TearDown.
  std::vector<QPointer<TWindow>> otherWindows;

 private:
  QAction* Make(const char* name, bool isCheckable) {
    // The prefix, as in "stale actionUndo", lets a test tell whether the text was rewritten since.
    auto* a = new QAction(QString("stale %1").arg(name), qApp);
    a->setObjectName(name);
    a->setCheckable(isCheckable);
    // Names must be unique: a repeat would overwrite the entry and leave the earlier action on
    // qApp after TearDown.
    actions[name] = a;
    return a;
  }
  void AddSubmenu(const char* parent, const char* name) {
    QMenu* m = Menu(parent)->addMenu(name);
    m->setObjectName(name);
  }
};

}  // namespace crystalwindowtest
