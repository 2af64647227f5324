// The crystal window's live editors: bonds, site browser, polyhedra and plane,
// opened by their commands, kept and shown again, hidden by their toggles, and
// the site browser made anew when the crystal data change the atoms.

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/TCoordinationShape.h"
#include "dialogs/TBondsDialog.h"
#include "dialogs/TEditPlaneDialog.h"
#include "dialogs/TEditPolyhedraStyleDialog.h"
#include "dialogs/TSiteBrowser.h"
#include "tests/crystalwindow/CrystalWindowMenusTestSupport.h"

using namespace crystalwindowtest;

namespace {

// Each test calls the window's command handlers directly on a silicon crystal, then inspects the
// editor through the pointer left behind. The bonds dialog and site browser hang from the crystal,
// the polyhedra and plane dialogs from the window. The commands open editors only for the window
// in gFrontWindow, so Front sets it before a test issues any. Comparing those pointers before and
// after a second command tells a reused editor from a new one.
class CrystalWindowEditors : public MenuWindowTest {
 protected:
  TCrystalWindow* Front(std::unique_ptr<TCrystal> crystal) {
    TCrystalWindow* w = Open(std::move(crystal));
    w->resize(500, 400);
    gFrontWindow = w;
    return w;
  }
};

// Keeps the tree's own order, so comparing the result with a list checks the sorting as well as
// the contents.
QStringList TopTexts(QTreeWidget* tree) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) out << tree->topLevelItem(i)->text(0);
  return out;
}

}  // namespace

TEST_F(CrystalWindowEditors, EditBondsBuildsTheBondsOnceAndKeepsTheDialog) {
  TCrystalWindow* w = Front(Silicon());
  // Starting from zero bonds proves that the count checked below comes from the command itself.
  ASSERT_EQ(w->crystal->bondList.GetNumberOfBonds(), 0);
  w->doCommandEditBonds();
  auto* dialog = qobject_cast<TBondsDialog*>(w->crystal->bondsDialog.data());
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_GT(w->crystal->bondList.GetNumberOfBonds(), 0);
  EXPECT_EQ(dialog->windowTitle(), "Edit Bond Properties: Si");
  EXPECT_EQ(dialog->bondTable->item(0, 0)->text(), "Si");
  dialog->hide();
  w->doCommandEditBonds();
  EXPECT_EQ(w->crystal->bondsDialog.data(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(CrystalWindowEditors, SitePropertiesShowAndViewToggles) {
  TCrystalWindow* w = Front(Silicon());
  w->doCommandEditSiteProperties();
  auto* browser = qobject_cast<TSiteBrowser*>(w->crystal->siteBrowser.data());
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(TopTexts(browser->treeWidget), QStringList({"Si"}));
  // The check mark is read only after the menu's about-to-show handler has run, as it would be
  // when a user opens the menu.
  w->on_actionWindowsMenuAboutToShow();
  EXPECT_TRUE(Action("actionViewSiteProperties")->isChecked());
  w->doCommandViewSiteProperties();
  EXPECT_FALSE(browser->isVisible());
  w->doCommandViewSiteProperties();
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(w->crystal->siteBrowser.data(), browser);
}

// After the crystal data change the atom count, the visible browser lists the new atoms.
TEST_F(CrystalWindowEditors, SiteBrowserShowsTheAtomsOfNewCrystalData) {
  TCrystalWindow* w = Front(Silicon());
  w->doCommandEditSiteProperties();
  // A QPointer turns null when its widget is destroyed, so the later check can detect the deletion
  // without touching a dead object.
  QPointer<QWidget> old = w->crystal->siteBrowser;
  // Moving the browser first makes the later geometry check show that the replacement takes over
  // the old one's place.
  old->move(40, 50);
  const QRect geometry = old->geometry();
  TCrystal edited(w->crystal);
  // SetBasisAtoms takes a pointer and a count, so the atoms are copied to a vector to append one:
  // silicon's single basis atom plus an oxygen gives the 2 asserted below.
  std::vector<TAtom> atoms(edited.basisAtoms.get(), edited.basisAtoms.get() + edited.numBasisAtoms);
  atoms.push_back(crystaltest::MakeAtom({8, 0.5, 0.5, 0.5}));
  edited.SetBasisAtoms(atoms.data(), static_cast<long>(atoms.size()));
  w->takeCrystalData(&edited);
  ASSERT_EQ(w->crystal->numBasisAtoms, 2);
  EXPECT_TRUE(old.isNull());
  auto* browser = qobject_cast<TSiteBrowser*>(w->crystal->siteBrowser.data());
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(browser->geometry(), geometry);
  // O is listed first although it was appended after Si.
  EXPECT_EQ(TopTexts(browser->treeWidget), QStringList({"O", "Si"}));
  // Its rows reach the new atoms: hiding oxygen hides it in the cell.
  QTreeWidgetItem* o = browser->treeWidget->topLevelItem(0);
  // A real click changes the check box and then emits itemClicked; the test does both steps by
  // hand, in that order.
  o->setCheckState(1, Qt::Unchecked);
  browser->itemClicked(o, TSiteBrowser::kShowColumn);
  for (int i = 0; i < w->crystal->numAtoms; ++i)
    if (w->crystal->viewAtoms[i].atomicNumber == 8) {
      EXPECT_EQ(w->crystal->viewAtoms[i].drawingState, kDrawHidden);
    }
}

TEST_F(CrystalWindowEditors, PolyhedraEditorIsKeptAndDismissHidesIt) {
  TCrystalWindow* w = Front(Silicon());
  auto* shape = new TCoordinationShape(w->crystal);
  shape->setCentralAtom(14, "Si");
  shape->ligandNumber = 14;
  // The comparisons convert to 0 or 1: k = 0, 1, 2 give (1,0,0), (0,1,0), (0,0,1), and k = 3 gives
  // the origin.
  for (int k = 0; k < 4; ++k) shape->AddVertex(TVector(k == 0, k == 1, k == 2, 0));
  w->crystal->coordinationShapes.Add(shape);
  // The shape was put in the list directly, so the flag that goes with it is set by hand too.
  w->crystal->hasCoordinationShapes = true;
  w->doCommandEditPolyhedra();
  auto* dialog = qobject_cast<TEditPolyhedraStyleDialog*>(w->polyhedraDialog.data());
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(dialog->sites->topLevelItemCount(), 1);
  dialog->opacitySlider->setValue(40);
  dialog->dismissButton->click();
  EXPECT_FALSE(dialog->isVisible());
  w->doCommandViewPolyhedraProperties();
  EXPECT_EQ(w->polyhedraDialog.data(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  // The slider counts hundredths: 40 reads as 0.40.
  EXPECT_EQ(dialog->sites->topLevelItem(0)->text(4), "0.40");  // as it was left
  w->doCommandViewPolyhedraProperties();
  EXPECT_FALSE(dialog->isVisible());
  // New crystal data drop the crystal's polyhedron types: the rows go at once.
  w->doCommandViewPolyhedraProperties();
  // The copy has the same atoms, so taking crystal data empties the shape list even when no atom
  // changes.
  TCrystal edited(w->crystal);
  w->takeCrystalData(&edited);
  EXPECT_EQ(w->crystal->coordinationShapes.count, 0);
  EXPECT_EQ(dialog->sites->topLevelItemCount(), 0);
  EXPECT_EQ(dialog->polyhedra->polyhedron, nullptr);
  // Rendering the dialog runs its paint code with no polyhedron set, which must not crash.
  dialog->grab();
}

TEST_F(CrystalWindowEditors, PlaneControlIsRefilledOnEveryRequest) {
  TCrystalWindow* w = Front(Silicon());
  w->doCommandEditPlane();
  auto* dialog = qobject_cast<TEditPlaneDialog*>(w->planeDialog.data());
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Plane Control: Si");
  // Changed behind the open dialog's back, so the 1 expected in planeK, the second component, has
  // to be read from the crystal at the next request.
  w->crystal->planeHKL = TVector(1, 1, 0, 0);
  dialog->findChild<QPushButton*>("close")->click();
  EXPECT_FALSE(dialog->isVisible());
  w->doCommandEditPlane();
  EXPECT_EQ(w->planeDialog.data(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->findChild<QLineEdit*>("planeK")->text(), "1");
}

TEST_F(CrystalWindowEditors, OnlyTheFrontWindowOpensEditors) {
  TCrystalWindow* w = Open(Silicon());
  // Cleared explicitly, so the outcome does not depend on what Open leaves in it.
  gFrontWindow = nullptr;
  w->doCommandEditBonds();
  w->doCommandEditPlane();
  w->doCommandEditPolyhedra();
  w->doCommandEditSiteProperties();
  // Null pointers show that no editor was even created, which is stricter than finding one hidden.
  EXPECT_EQ(w->crystal->bondsDialog, nullptr);
  EXPECT_EQ(w->planeDialog, nullptr);
  EXPECT_EQ(w->polyhedraDialog, nullptr);
  EXPECT_EQ(w->crystal->siteBrowser, nullptr);
}
