/*
 * Checks how a window refreshes the application's menus while it is in front: which actions are
 * enabled, which labels return to neutral text, and how the clipboard's content drives the Paste
 * label. The fixture registers actions under qApp and menus inside a bar, all with fixed object
 * names, because lookups go by name, as in CopyingWindow. The tests make windows, call a refresh
 * or emit aboutToShow, and compare the result with the state set beforehand. Two globals tie the
 * parts together: gFrontWindow decides whose refresh acts, and gClipBoard is given a null object
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TClipboard.h"
#include "app/TWindow.h"
#include "core/TObjectList.h"
#include "tests/common/TestSupport.h"

namespace {

// A window kind that supports Copy and counts its Edit refreshes.
class CopyingWindow : public TWindow {
 public:
  // Counts calls rather than effects: it goes up even when this window is not in front.
  int editRefreshes = 0;
  void on_actionEditMenuAboutToShow() override {
    ++editRefreshes;
    // The base refresh runs first because it disables Copy and resets its text; called after the
    // lines below, it would undo them.
    TWindow::on_actionEditMenuAboutToShow();
    // Every connected window receives the signal, so a window behind must leave the shared Copy
    // action alone.
    if (gFrontWindow != this) return;
    if (auto* copy = qApp->findChild<QAction*>("actionCopy")) {
      copy->setEnabled(true);
      copy->setText("Copy Crystal");
    }
  }
};

// An object of a chosen kind for the clipboard; a "diff" one answers its pattern kind.
class KindObject : public TObject {
 public:
  // objectType is inherited, so it is assigned in the body and cannot stand in the initializer
  // list.
  KindObject(uint32_t kind, int pattern) : pattern_(pattern) { objectType = kind; }
  int DiffractionPatternKind() const override { return objectType == FourCC("diff") ? pattern_ : -1; }

 private:
  int pattern_;
};

TObject* ObjectOfKind(uint32_t kind, int pattern = -1) { return new KindObject(kind, pattern); }

// The shared actions (children of the application) and menus (inside "menuBar"),
// as the application object builds them.
class MenuEnablingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"actionClose", "actionSave", "actionSave_As", "actionSave_As_CIF_File", "actionSave_As_XYZ_File",
          "actionSave_View_As_XYZ_File", "actionSave_Window_As_Image", "actionRevert_to_Saved", "action_New",
          "actionPrint", "actionCopy", "actionUndo", "actionPaste", "actionDuplicate", "actionSelect_All",
          "actionScale_Background_Image", "actionCreateNanotube", "actionShow_Crystal_Data", "actionBlack",
          "actionCreate_Crystal", "actionViewSiteProperties", "actionCreate_A_Precipitate",
          "actionCreate_B_Precipitate"}) {
      // The "stale" text differs from any label the tests expect, so a label that was never
      // refreshed shows up.
      auto* a = new QAction(QString("stale %1").arg(name), qApp);
      a->setObjectName(name);
      // Close and Create Nanotube start disabled because the base refresh must enable them. The
      // others start enabled, which makes a refresh that disables them visible.
      a->setEnabled(std::string(name) != "actionClose" && std::string(name) != "actionCreateNanotube");
      actions[name] = a;
    }
    // Both checkable actions start checked, so that finding them unchecked later proves the
    // refresh cleared them.
    actions["actionScale_Background_Image"]->setCheckable(true);
    actions["actionScale_Background_Image"]->setChecked(true);
    actions["actionBlack"]->setCheckable(true);
    actions["actionBlack"]->setChecked(true);
    bar = std::make_unique<QMenuBar>();
    bar->setObjectName("menuBar");
    for (const char* name : {"menuFILE", "menuEdit", "menuView", "menuCommands", "menuDisplay_Option",
                             "menuDisplay_Style", "menuBackground_color", "menuInterface_Options", "menuWindows"}) {
      auto* m = bar->addMenu(name);
      m->setObjectName(name);
      menus[name] = m;
    }
    // This menu hangs below menuCommands, not directly on the bar, so reaching it from the bar
    // takes a recursive search.
    auto* diffraction = menus["menuCommands"]->addMenu("Create Diffraction Pattern");
    diffraction->setObjectName("menuCreate_Diffraction_Pattern");
    menus["menuCreate_Diffraction_Pattern"] = diffraction;
    gClipBoard->AddObjectToClipBoard(nullptr);
  }
  void TearDown() override {
    // A QPointer turns null when its window is already gone, and deleting null does nothing.
    // Windows go before the actions and menus they work on.
    for (QPointer<TWindow>& w : made) delete w.data();
    // The actions are children of qApp, which outlives the test; left alive, they would be found
    // by name in the next one.
    for (auto& [name, a] : actions) delete a;
    bar.reset();
    gClipBoard->AddObjectToClipBoard(nullptr);
  }
  // The tests rely on the window made last being gFrontWindow, so the order of Make calls matters.
  // TearDown deletes the result.
  template <class W>
  W* Make() {
    W* w = new W();
    made.push_back(w);
    return w;
  }

  std::map<std::string, QAction*> actions;
  std::map<std::string, QMenu*> menus;
  // Owns the menus, so the pointers in the menus map dangle once it is reset.
  std::unique_ptr<QMenuBar> bar;
  std::vector<QPointer<TWindow>> made;
};

}  // namespace

TEST_F(MenuEnablingTest, PasteLabelFollowsTheClipboardsKind) {
  auto* w = Make<TWindow>();
  QAction* paste = actions["actionPaste"];
  // With a null object on the clipboard, Paste must be disabled and its stale text replaced by the
  // plain one.
  w->on_actionEditMenuAboutToShow();
  EXPECT_FALSE(paste->isEnabled());
  EXPECT_EQ(paste->text(), "Paste");

  // The pattern number matters for "diff" alone; KindObject answers -1 for the other kinds
  // whatever is given here.
  struct Case {
    uint32_t kind;
    int pattern;
    const char* label;
  } cases[] = {
      {FourCC("crys"), 0, "Paste Crystal as New"},
      {FourCC("diff"), 0, "Paste SAD Pattern as New"},
      {FourCC("diff"), 1, "Paste Ring Pattern as New"},
      {FourCC("diff"), 2, "Paste Kinematical CBED Pattern as New"},
      {FourCC("imag"), 0, "Paste Image as New"},
      {FourCC("infc"), 0, "Paste Interface as New"},
      {FourCC("xsec"), 0, "Paste Cross Section as New"},
  };
  for (const Case& c : cases) {
    gClipBoard->AddObjectToClipBoard(ObjectOfKind(c.kind, c.pattern));
    // Overwrites the label of the previous round, so a refresh that sets no text cannot pass on a
    // leftover.
    paste->setText("before");
    w->on_actionEditMenuAboutToShow();
    EXPECT_TRUE(paste->isEnabled()) << c.label;
    EXPECT_EQ(paste->text(), c.label);
  }
  // Other kinds, and a pattern kind without a label, keep the text but enable Paste.
  for (auto [kind, pattern] : {std::pair<uint32_t, int>{FourCC("tobj"), 0}, {FourCC("diff"), 7}}) {
    gClipBoard->AddObjectToClipBoard(ObjectOfKind(kind, pattern));
    paste->setText("before");
    w->on_actionEditMenuAboutToShow();
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_EQ(paste->text(), "before");
  }
}

TEST_F(MenuEnablingTest, BaseRefreshesDisableDocumentCommandsAndPutBackNeutralLabels) {
  auto* w = Make<TWindow>();
  // These are texts a more specific window could have left behind; the plain window has to replace
  // them.
  actions["actionSave"]->setText("Save Crystal...");
  actions["actionCopy"]->setText("Copy Crystal");
  actions["actionCreate_Crystal"]->setText("Create Crystal From Interface");
  w->SetMenuItems();
  for (const char* on : {"actionClose", "actionSave_Window_As_Image", "action_New", "actionPrint",
                         "actionCreateNanotube"})
    EXPECT_TRUE(actions[on]->isEnabled()) << on;
  for (const char* off : {"actionSave", "actionSave_As", "actionSave_View_As_XYZ_File", "actionRevert_to_Saved",
                          "actionCopy", "actionUndo", "actionDuplicate", "actionSelect_All",
                          "actionShow_Crystal_Data", "actionBlack", "actionCreate_Crystal",
                          "actionViewSiteProperties", "actionScale_Background_Image"})
    EXPECT_FALSE(actions[off]->isEnabled()) << off;
  EXPECT_EQ(actions["actionSave"]->text(), "Save...");
  EXPECT_EQ(actions["actionSave_As_CIF_File"]->text(), "Export As CIF File...");
  EXPECT_EQ(actions["actionCopy"]->text(), "Copy");
  EXPECT_EQ(actions["actionSelect_All"]->text(), "Select All");
  EXPECT_EQ(actions["actionCreate_Crystal"]->text(), "Create Crystal From...");
  EXPECT_FALSE(actions["actionScale_Background_Image"]->isChecked());
  EXPECT_FALSE(actions["actionBlack"]->isChecked());
  // The fixture never made this action checkable, so the refresh itself must have done it.
  EXPECT_TRUE(actions["actionViewSiteProperties"]->isCheckable());
  EXPECT_FALSE(menus["menuCreate_Diffraction_Pattern"]->isEnabled());
  EXPECT_FALSE(menus["menuDisplay_Style"]->isEnabled());
  EXPECT_FALSE(menus["menuBackground_color"]->isEnabled());
}

TEST_F(MenuEnablingTest, OpeningAMenuRunsEveryWindowsRefreshButOnlyTheFrontOneActs) {
  // The copying window is made first so that the plain one ends up in front, with both connected
  // to the menus.
  auto* copying = Make<CopyingWindow>();
  copying->SetupMenuCallBacks();
  auto* plain = Make<TWindow>();
  plain->SetupMenuCallBacks();
  ASSERT_EQ(gFrontWindow, plain);
  emit menus["menuEdit"]->aboutToShow();
  EXPECT_EQ(copying->editRefreshes, 1) << "connected, though not in front";
  EXPECT_FALSE(actions["actionCopy"]->isEnabled());
  EXPECT_EQ(actions["actionCopy"]->text(), "Copy");

  // The plain window's slot still runs here, after the copying one's, since Qt calls slots in
  // connection order. If it acted while behind, it would disable Copy again.
  gFrontWindow = copying;
  emit menus["menuEdit"]->aboutToShow();
  EXPECT_TRUE(actions["actionCopy"]->isEnabled());
  EXPECT_EQ(actions["actionCopy"]->text(), "Copy Crystal");

  // A kind without its own Edit refresh shows Copy disabled again.
  gFrontWindow = plain;
  emit menus["menuEdit"]->aboutToShow();
  EXPECT_FALSE(actions["actionCopy"]->isEnabled());
  EXPECT_EQ(actions["actionCopy"]->text(), "Copy");
}

TEST_F(MenuEnablingTest, RefreshOfAWindowNotInFrontChangesNothing) {
  auto* back = Make<TWindow>();
  Make<TWindow>();
  actions["actionSave"]->setText("Save Crystal...");
  back->SetMenuItems();
  back->on_actionFileMenuAboutToShow();
  // Save is still enabled and Close still disabled, just as SetUp left them; a refresh by the
  // front window would flip both.
  EXPECT_TRUE(actions["actionSave"]->isEnabled());
  EXPECT_EQ(actions["actionSave"]->text(), "Save Crystal...");
  EXPECT_FALSE(actions["actionClose"]->isEnabled());
}

// An interface window names its crystals in the two precipitate commands; the
// next window in front (the log window, say) shows the plain texts again.
TEST_F(MenuEnablingTest, PrecipitateCommandsLoseTheInterfacesCrystalNames) {
  auto* w = Make<TWindow>();
  // Both commands get the same text, so each must be given back its own A or B label.
  actions["actionCreate_A_Precipitate"]->setText("Create untitled Precipitate");
  actions["actionCreate_B_Precipitate"]->setText("Create untitled Precipitate");
  w->on_actionEditMenuAboutToShow();
  EXPECT_EQ(actions["actionCreate_A_Precipitate"]->text(), "Create A Precipitate");
  EXPECT_EQ(actions["actionCreate_B_Precipitate"]->text(), "Create B Precipitate");
  EXPECT_FALSE(actions["actionCreate_A_Precipitate"]->isEnabled());
  EXPECT_FALSE(actions["actionCreate_B_Precipitate"]->isEnabled());
}
