// The crystal window's own right-click menu (the OpenGL view hands its right
// clicks to the window): the state of its items, which slot an item reaches,
// and the settings written after it closes.

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "crystal/TCrystalFromRecord.h"
#include "tests/common/TestSupport.h"
#include "tests/crystalwindow/CrystalWindowMenusTestSupport.h"

using namespace crystalwindowtest;

namespace {

// One menu entry copied out while the menu is open. The tests compare only the copied path and
// state fields, so they can do so after the menu has closed.
struct Item {
  QString path;  // submenu titles and the item text joined by "/"
  bool checkable, checked, enabled;
  QAction* action;
};

// Walks the menu depth first and puts each submenu's own entry before its items: "Model View"
// comes first, then "Model View/Space Filling". Separators are skipped because they carry no state
// to compare.
void Collect(QMenu* menu, const QString& prefix, std::vector<Item>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const QString path = prefix + a->text();
    if (a->menu()) {
      // The enabled state of a submenu entry comes from the submenu itself, not from the action
      // that opens it. The "Line Width" check in the first test depends on this.
      out.push_back({path, false, false, a->menu()->isEnabled(), a});
      Collect(a->menu(), path + "/", out);
    } else {
      out.push_back({path, a->isCheckable(), a->isChecked(), a->isEnabled(), a});
    }
  }
}

// Chooses the item at `path` ("Submenu/Item") with the keys, as a user
// would: Right opens a submenu, Return triggers and closes the menu.
void ChooseWithKeys(QMenu* menu, const QString& path) {
  // "Line Width/0.125" gives two parts, so the first pass sends Right and the second Return. A
  // path without "/" gives one part and is triggered at once. An item whose own text held a "/"
  // could not be reached this way.
  const QStringList parts = path.split('/');
  for (int k = 0; k < parts.size(); ++k) {
    QAction* target = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == parts[k]) target = a;
    if (!target) {
      ADD_FAILURE() << "no item " << path.toStdString();
      // The test has already failed here, but the menu must still be closed, or whatever waits for
      // it would go on waiting.
      menu->close();
      return;
    }
    // The key press acts on the active item, so the target has to be made active first.
    menu->setActiveAction(target);
    QKeyEvent key(QEvent::KeyPress, k + 1 < parts.size() ? Qt::Key_Right : Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &key);
    // After Right the opened submenu is the active popup, and the next part of the path is looked
    // up there. Without an active menu the loop stops.
    if (k + 1 < parts.size()) menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
  }
}

class CrystalWindowContextMenu : public MenuWindowTest {
 protected:
  // Right-clicks the window and lists its menu; with `choose` that item is
  // chosen, otherwise the menu is dismissed.
  std::vector<Item> RightClick(TCrystalWindow* w, const QString& choose = QString()) {
    std::vector<Item> items;
    // The zero timer is set before the event is sent and fires from the event loop that runs while
    // the menu is open. The lambda refers to locals of this function, so it has to run before
    // sendEvent returns.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // With no popup open the list stays empty, which is what the recording test checks.
      if (!menu) return;
      // The items are listed before one is chosen, so the returned states are those from before
      // the choice.
      Collect(menu, "", items);
      if (choose.isEmpty())
        menu->close();
      else
        ChooseWithKeys(menu, choose);
    });
    const QPoint p(40, 40);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
    QApplication::sendEvent(w, &e);
    return items;
  }
};

// Returns the first match, or null for an item the menu does not have. The pointer leads into the
// vector, so it must be looked up again once the vector is assigned anew.
const Item* Find(const std::vector<Item>& items, const QString& path) {
  for (const Item& i : items)
    if (i.path == path) return &i;
  return nullptr;
}

TEST_F(CrystalWindowContextMenu, ItemsShowTheCrystalAndWindowState) {
  TCrystalWindow* w = Open(Silicon());
  TCrystal& c = *w->crystal;
  c.modelView = 2;
  c.showBonds = true;
  c.drawLabels = true;
  c.useOpenGL = true;
  c.connectorStyle.type = 1;
  c.connectorStyle.tubeRelativeRadius = 1.75f;
  c.connectorStyle.lineWidth = 0.12f;  // no width item within 0.001
  w->windowColor = kWindowColorGreen;
  auto items = RightClick(w);
  ASSERT_FALSE(items.empty());
  // The paths are compared with the raw action text, where Qt writes a literal ampersand as "&&".
  struct Expect {
    const char* path;
    bool checkable, checked, enabled;
  } expected[] = {
      {"Model View/Space Filling", true, true, true},
      {"Model View/Ball && Stick", true, false, true},
      {"Type of View Options/View Real Lattice", true, true, true},
      {"Type of View Options/View Reciprocal Lattice", true, false, true},
      {"Type of View Options/Reciprocal Lattice Options...", false, false, false},
      {"Show Bonds", true, true, true},
      {"Edit Polyhedra", false, false, false},
      {"Use OpenGL", true, true, true},
      {"Draw Labels", true, true, true},
      {"Draw Origin", true, false, true},
      {"Window Background Color/Green", true, true, true},
      {"Window Background Color/Black", true, false, true},
      {"Line Connector Type/Tube", true, true, true},
      {"Tube Relative Radius/1.75", true, true, true},
      {"Transparent Tubes", true, false, true},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.path);
    const Item* i = Find(items, e.path);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->checkable, e.checkable);
    EXPECT_EQ(i->checked, e.checked);
    EXPECT_EQ(i->enabled, e.enabled);
  }
  // 0.12 is 0.005 away from the 0.125 item, too far to count as that width, so no width may be
  // checked.
  for (const Item& i : items)
    if (i.path.startsWith("Line Width/")) EXPECT_FALSE(i.checked) << i.path.toStdString();
  EXPECT_FALSE(Find(items, "Line Width")->enabled);  // tubes
  EXPECT_FALSE(Find(items, "Analyse DNA Structure"));
  EXPECT_FALSE(Find(items, "Draw BackBones"));
}

TEST_F(CrystalWindowContextMenu, LatticeViewsDisableUseOpenGL) {
  TCrystalWindow* w = Open(Silicon());
  w->crystal->latticeView = 2;
  auto items = RightClick(w);
  EXPECT_FALSE(Find(items, "Use OpenGL")->enabled);
  EXPECT_TRUE(Find(items, "Type of View Options/View Real and Reciprocal Lattice")->checked);
}

TEST_F(CrystalWindowContextMenu, AnalyseDnaOnlyBeforeTheGroupsExist) {
  TCrystalWindow* w = Open(Silicon());
  // The flag alone offers the analysis. Once a base group exists the analysis is still listed but
  // disabled, and the drawing items for the groups appear.
  w->crystal->isDNA = true;
  auto items = RightClick(w);
  ASSERT_TRUE(Find(items, "Analyse DNA Structure"));
  EXPECT_TRUE(Find(items, "Analyse DNA Structure")->enabled);
  EXPECT_FALSE(Find(items, "Draw Basegroups"));
  w->crystal->baseGroups.append(TDnaBaseGroup());
  w->crystal->drawBaseGroups = true;
  items = RightClick(w);
  EXPECT_FALSE(Find(items, "Analyse DNA Structure")->enabled);
  ASSERT_TRUE(Find(items, "Draw Basegroups"));
  EXPECT_TRUE(Find(items, "Draw Basegroups")->checked);
  EXPECT_FALSE(Find(items, "Draw BackBones")->checked);
}

// A PDB entry of DNA gets the analysis by its nucleotide residues, whatever
// its file is called; a PDB file of an inorganic crystal does not.
TEST_F(CrystalWindowContextMenu, AnalyseDnaForPdbEntriesOfNucleotides) {
  const QString data = TestDataDir("crystal");
  struct Case {
    const char* file;
    bool offered;
  };
  for (const Case& c : {Case{"1bna.pdb", true}, Case{"rutile.pdb", false}}) {
    SCOPED_TRACE(c.file);
    const QString path = data + "/" + c.file;
    std::unique_ptr<TCrystal> crystal(FromDocument(path));
    ASSERT_TRUE(crystal);
    TCrystalWindow* w = Open(std::move(crystal), path);
    auto items = RightClick(w);
    ASSERT_FALSE(items.empty());
    const Item* analyse = Find(items, "Analyse DNA Structure");
    EXPECT_EQ(analyse != nullptr, c.offered);
    if (analyse) EXPECT_TRUE(analyse->enabled);
    // The outline is expected to be off for the DNA entry and on for rutile, the reverse of the
    // analysis item.
    EXPECT_EQ(Find(items, "Draw Unit Cell Outline")->checked, !c.offered);
  }
}

TEST_F(CrystalWindowContextMenu, ItemsReachTheWindowsSlots) {
  TCrystalWindow* w = Open(Silicon());
  struct Case {
    const char* path;
    std::function<bool()> done;
  } cases[] = {
      {"Show Bonds", [&] { return w->crystal->showBonds; }},
      {"Draw Origin", [&] { return w->crystal->drawOrigin; }},
      {"Model View/Wireframe", [&] { return w->crystal->modelView == 1; }},
      {"Window Background Color/White", [&] { return w->windowColor == kWindowColorWhite; }},
      {"Draw Unit Cell Outline", [&] { return !w->crystal->drawUnitCellOutline; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The condition must be false beforehand, or its being true afterwards would prove nothing.
    // Silicon starts with its cell outline drawn, so that case waits for the flag to go off.
    EXPECT_FALSE(c.done());
    RightClick(w, c.path);
    EXPECT_TRUE(c.done());
  }
}

TEST_F(CrystalWindowContextMenu, SettingsAreWrittenAfterTheMenuCloses) {
  TCrystalWindow* w = Open(Silicon());
  TCrystal& c = *w->crystal;
  // Line widths can be chosen only while the connectors are not tubes, so the width comes first
  // and the switch to tubes after it.
  c.connectorStyle.type = 0;
  c.connectorStyle.lineWidth = 0.12f;
  RightClick(w, "Line Width/0.125");
  EXPECT_FLOAT_EQ(c.connectorStyle.lineWidth, 0.125f);
  RightClick(w, "Line Connector Type/Tube");
  EXPECT_EQ(c.connectorStyle.type, 1);
  RightClick(w, "Tube Relative Radius/2.5");
  EXPECT_FLOAT_EQ(c.connectorStyle.tubeRelativeRadius, 2.5f);
  // Polygon Mesh is a toggle, so the result is compared with the value found here and not with a
  // fixed one.
  const bool mesh = c.connectorStyle.polygonMesh;
  RightClick(w, "Polygon Mesh");
  EXPECT_NE(c.connectorStyle.polygonMesh, mesh);
}

TEST_F(CrystalWindowContextMenu, NothingWhileRecordingAMovie) {
  TCrystalWindow* w = Open(Silicon());
  w->recording = true;
  auto items = RightClick(w);
  EXPECT_TRUE(items.empty());
  w->recording = false;
}

}  // namespace
