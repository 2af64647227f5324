// The crystal drawing area's right-click menus: which menu opens, the state of
// its items, and what a choice reaches.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "tests/drawing/CrystalAreaTestSupport.h"

using namespace crystalarea;

namespace {

// The window's command slots the menus connect to by signature.
class SlotWindow : public StandInWindow {
  Q_OBJECT
 public:
  QStringList commands;
 public slots:
  // Found by name at run time: if a slot is renamed here the code still compiles, but the
  // connection fails and the command never arrives.
  void doCommandToggleShowBonds() { commands << "ToggleShowBonds"; }
  void doCommandDimAtomsInSelection() { commands << "DimAtomsInSelection"; }
};

// A copy of the item's state, because the menu is closed by the time the tests look at it.
struct MenuItem {
  QString path;  // submenu titles and the item text joined by "/"
  bool checkable, checked, enabled;
};

// Walks depth first. A submenu gets an entry of its own ahead of its children, with the enabled
// state of the menu and not of the action that opens it. Paths use the raw text, so an ampersand
// shown on screen appears as "&&".
void Collect(QMenu* menu, const QString& prefix, std::vector<MenuItem>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    QString path = prefix + a->text();
    if (a->menu()) {
      out.push_back({path, false, false, a->menu()->isEnabled()});
      Collect(a->menu(), path + "/", out);
    } else {
      out.push_back({path, a->isCheckable(), a->isChecked(), a->isEnabled()});
    }
  }
}

// Opens the area's menu at p; `act` sees the open menu and closes it.
std::vector<MenuItem> OpenMenu(QWidget* area, QPoint p, std::function<void(QMenu*)> act = nullptr) {
  std::vector<MenuItem> items;
  QString title;
  // Sending the event blocks until the menu closes, so the work is queued beforehand and runs
  // inside the menu's own event loop.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    title = menu->title();
    // Goes in first, so a list without entries means that no menu was found open.
    items.push_back({"title:" + title, false, false, true});
    Collect(menu, "", items);
    // A callback has to close the menu itself, or the blocked call below would not return.
    if (act) act(menu);
    else menu->close();
  });
  QContextMenuEvent e(QContextMenuEvent::Mouse, p, area->mapToGlobal(p));
  QApplication::sendEvent(area, &e);
  return items;
}

// Returns the first match, or null if there is none, which tests use to check that an item is
// absent. The pointer leads into the vector and is valid only as long as that is.
const MenuItem* Find(const std::vector<MenuItem>& items, const QString& path) {
  for (const MenuItem& m : items)
    if (m.path == path) return &m;
  return nullptr;
}

TEST(CrystalAreaMenus, ModelViewMenuShowsTheCrystalsSettings) {
  Scene s;
  s.crystal->modelView = 1;
  s.crystal->showBonds = true;
  s.crystal->connectorStyle.type = 0;
  // The nearest item, 0.125, is 0.005 away, so no width is checked, though the submenu stays
  // enabled for a plain line.
  s.crystal->connectorStyle.lineWidth = 0.12f;  // no item within 0.001
  s.window.colour = 6;
  auto items = OpenMenu(s.area, {150, 150});
  ASSERT_FALSE(items.empty());
  struct Expect {
    const char* path;
    bool checked, enabled;
  } expected[] = {
      {"Model View/Wireframe", true, true},
      {"Model View/Ball && Stick", false, true},
      {"Type of View Options/View Real Lattice", true, true},
      {"Type of View Options/Reciprocal Lattice Options...", false, false},
      {"Show Bonds", true, true},
      {"Edit Polyhedra", false, false},  // no coordination shapes
      {"Use OpenGL", false, true},
      {"Window Background Color/Choose...", true, true},
      {"Window Background Color/Black", false, true},
      {"Line Connector Type/Normal Line", true, true},
      {"Transparent Tubes", false, false},  // only for tubes
  };
  for (const Expect& e : expected) {
    const MenuItem* m = Find(items, e.path);
    ASSERT_TRUE(m) << e.path;
    EXPECT_EQ(m->checked, e.checked) << e.path;
    EXPECT_EQ(m->enabled, e.enabled) << e.path;
  }
  for (const char* width : {"0.05", "0.1", "0.125", "0.15", "0.5"}) {
    const MenuItem* m = Find(items, QString("Line Width/") + width);
    ASSERT_TRUE(m) << width;
    EXPECT_FALSE(m->checked) << width;
  }
  // Connector type 0 is the normal line, so the width applies and the tube radius doesn't.
  EXPECT_TRUE(Find(items, "Line Width")->enabled);
  EXPECT_FALSE(Find(items, "Tube Relative Radius")->enabled);
  EXPECT_FALSE(Find(items, "Analyse DNA Structure"));  // not a DNA structure
  EXPECT_FALSE(Find(items, "Draw BackBones"));           // no perceived bases
  EXPECT_GT(s.area->Repaints(), 0);                      // dismissing still repaints
}

TEST(CrystalAreaMenus, ReciprocalItemsNeedThePainterRenderer) {
  Scene s;
  // The scene starts with renderer 0; the menu asks the window when it opens, so changing the
  // field now is enough.
  s.window.renderer = 1;
  auto items = OpenMenu(s.area, {150, 150});
  EXPECT_FALSE(Find(items, "Type of View Options/View Reciprocal Lattice")->enabled);
  EXPECT_FALSE(Find(items, "Type of View Options/View Real and Reciprocal Lattice")->enabled);
}

TEST(CrystalAreaMenus, ChoosingAnItemReachesTheWindowsSlot) {
  crystaltest::EnsureElementTable();
  // The scene has a fixed window type without these slots, so the same setup is built by hand
  // around this window.
  SlotWindow window;
  window.resize(300, 300);
  auto crystal = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  crystal->SetWindow(&window);
  auto* area = new TCrystalDrawingArea(crystal.get(), &window);
  area->setGeometry(0, 0, 300, 300);
  window.show();
  OpenMenu(area, {150, 150}, [](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (a->text() == "Show Bonds") {
        // Return on the highlighted item both triggers it and closes the menu. Calling trigger()
        // on the action would leave the menu open and the test blocked.
        menu->setActiveAction(a);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
      }
  });
  EXPECT_EQ(window.commands, QStringList{"ToggleShowBonds"});
  // The crystal is declared after the window and so destroyed before it. Left to its parent, the
  // area would outlive the crystal it draws.
  delete area;
  crystal->SetWindow(nullptr);
}

TEST(CrystalAreaMenus, DnaItemsFollowTheCrystal) {
  Scene s;
  s.crystal->isDNA = true;
  // One default group is enough to bring up the drawing items, which are missing without any base
  // groups.
  s.crystal->baseGroups.append(TDnaBaseGroup());
  s.crystal->drawFuranoseRings = true;
  auto items = OpenMenu(s.area, {150, 150});
  EXPECT_TRUE(Find(items, "Analyse DNA Structure"));
  const MenuItem* rings = Find(items, "Draw Furanose Rings");
  ASSERT_TRUE(rings);
  EXPECT_TRUE(rings->checked);
  // Only the furanose flag was set, so this shows that each item follows its own flag.
  EXPECT_FALSE(Find(items, "Draw BackBones")->checked);
}

}  // namespace

#include "CrystalAreaMenusTest.moc"
