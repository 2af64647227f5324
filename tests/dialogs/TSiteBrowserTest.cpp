// The site browser: grouping by element and site, the three-state Show column,
// colours and radii per element, site and atom, interfaces, and rows that
// survive the crystal's atoms being replaced.

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "dialogs/TSiteBrowser.h"
#include "dialogs/ViewDialogFields.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "tests/dialogs/EditorTestSupport.h"

using namespace editortest;

namespace {

using Row = TSitePropertyTreeWidgetItem;

// The cast is unchecked, so it may be used just for items that the browser put into its tree; on a
// plain QTreeWidgetItem, reading kind or atom would be undefined behaviour.
Row* RowOf(QTreeWidgetItem* item) { return static_cast<Row*>(item); }

// Iron tagged 1, 1, 2 and untagged oxygen with B 0.5, 0.5, 0.8.
std::unique_ptr<TCrystal> IronOxide() {
  // Each entry gives atomic number, tag, B and position. The iron atoms form two sites by tag,
  // with two atoms and one; the oxygen atoms form two sites by B, again with two and one. The
  // second site of each element therefore has a single atom, which the colour and radius tests
  // make use of.
  return SiteCrystal({{26, "1", 0.5, 0, 0, 0},
                      {26, "1", 0.5, 0.5, 0.5, 0},
                      {26, "2", 0.5, 0.5, 0, 0.5},
                      {8, "", 0.5, 0.25, 0.25, 0.25},
                      {8, "", 0.5, 0.75, 0.75, 0.25},
                      {8, "", 0.8, 0.25, 0.75, 0.75}},
                     "FeO");
}

// The tree's way of toggling a Show box, then its click signal.
void ClickShow(TSiteBrowser& browser, QTreeWidgetItem* row) {
  // A partly checked box becomes checked here, so one call on a mixed element or site row shows
  // its atoms rather than hiding them.
  row->setCheckState(1, row->checkState(1) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  browser.itemClicked(row, TSiteBrowser::kShowColumn);
}

// Searches the top level alone and returns null when no row has the text, so callers that go on to
// use the row's children check the result first. In an interface the top level holds crystal
// headers, and elements are not found this way.
QTreeWidgetItem* Top(TSiteBrowser& browser, const char* text) {
  for (int i = 0; i < browser.treeWidget->topLevelItemCount(); ++i)
    if (browser.treeWidget->topLevelItem(i)->text(0) == text) return browser.treeWidget->topLevelItem(i);
  return nullptr;
}

}  // namespace

TEST(TSiteBrowser, SitesAreRunsOfOneTagAndDebyeWallerFactor) {
  auto crystal = IronOxide();
  TSiteBrowser browser(crystal.get(), nullptr);
  // The title ends in the crystal's name, here FeO.
  EXPECT_EQ(browser.windowTitle(), "Site Properties: FeO");
  // As drawn, or as wide as its title needs in a title bar.
  EXPECT_EQ(browser.size(), QSize(260, 400).expandedTo(QSize(TitleBarWidth(&browser), 0)));
  EXPECT_EQ(ChildTexts(browser.treeWidget), QStringList({"Fe", "O"}));
  QTreeWidgetItem* fe = Top(browser, "Fe");
  ASSERT_TRUE(fe);
  // The tags 1, 1, 2 give two site rows, not three: atoms with the same tag and B share one, and
  // appear below it under the site's label.
  EXPECT_EQ(ChildTexts(browser.treeWidget, fe), QStringList({"Fe1", "Fe2"}));
  EXPECT_EQ(ChildTexts(browser.treeWidget, fe->child(0)), QStringList({"Fe1", "Fe1"}));
  EXPECT_EQ(ChildTexts(browser.treeWidget, fe->child(1)), QStringList({"Fe2"}));
  EXPECT_TRUE(fe->font(0).bold());
  EXPECT_EQ(RowOf(fe)->kind, Row::kElement);
  EXPECT_EQ(RowOf(fe->child(0))->kind, Row::kSite);

  // Untagged oxygen: B 0.5, 0.5 and 0.8 are two sites, numbered into the atoms.
  QTreeWidgetItem* o = Top(browser, "O");
  ASSERT_TRUE(o);
  EXPECT_EQ(ChildTexts(browser.treeWidget, o), QStringList({"O1", "O2"}));
  EXPECT_EQ(ChildTexts(browser.treeWidget, o->child(0)), QStringList({"O1", "O1"}));
  // The labels are read from the crystal, not from the rows. They hold the bare number, 1, 1 and
  // 2, while the rows put the element symbol in front of it.
  QStringList tags;
  for (int i = 0; i < crystal->numBasisAtoms; ++i)
    if (crystal->basisAtoms[i].atomicNumber == 8) tags << crystal->basisAtoms[i].name;
  EXPECT_EQ(tags, QStringList({"1", "1", "2"}));
  // The numbering changed the crystal's labels: it has something to save.
  EXPECT_TRUE(crystal->modified);

  const char* headers[] = {"Site", "Show", "Color", "R[A]"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(browser.treeWidget->headerItem()->text(c), headers[c]);
  ASSERT_EQ(crystal->basisAtoms[0].atomicNumber, 26);
  // Column 3 shows the radius with two decimals; the radius test below shows that the atom itself
  // keeps the digits that are cut off here.
  EXPECT_EQ(fe->text(3), QString::asprintf("%0.2f", crystal->basisAtoms[0].radius));
  EXPECT_TRUE(browser.treeWidget->uniformRowHeights());
  browser.treeWidget->expandAll();
  EXPECT_TRUE(browser.grab().save(QDir::temp().filePath("quarvel-site-browser.png")));
}

TEST(TSiteBrowser, AlreadyLabelledCrystalStaysUnmodified) {
  // The silicon atom has no tag, but as its element has one site there is nothing to number. The
  // iron tags are already in order, so building the tree writes no label and the crystal is not
  // marked as modified.
  auto crystal = SiteCrystal({{26, "1", 0.5, 0, 0, 0}, {26, "2", 0.5, 0.5, 0.5, 0}, {14, "", 0.5, 0.5, 0, 0}});
  TSiteBrowser browser(crystal.get(), nullptr);
  EXPECT_FALSE(crystal->modified);
  // A single site: atoms straight under the element row.
  QTreeWidgetItem* si = Top(browser, "Si");
  ASSERT_TRUE(si);
  ASSERT_EQ(si->childCount(), 1);
  EXPECT_EQ(RowOf(si->child(0))->kind, Row::kAtom);
  EXPECT_EQ(si->child(0)->childCount(), 0);
}

TEST(TSiteBrowser, ShowColumnIsThreeState) {
  auto crystal = IronOxide();
  TSiteBrowser browser(crystal.get(), nullptr);
  // These row pointers are used through the whole test, which holds as long as clicks change the
  // rows in place. A rebuild of the tree would leave them dangling.
  QTreeWidgetItem* fe = Top(browser, "Fe");
  QTreeWidgetItem* fe1 = fe->child(0);
  QTreeWidgetItem* fe2 = fe->child(1);
  // Hiding the first Fe1 atom leaves both site and element mixed. Hiding the second empties the
  // site, but the element stays mixed because Fe2 is still shown. Hiding the Fe2 atom finally
  // unchecks the element.
  struct Step {
    QTreeWidgetItem* clicked;
    Qt::CheckState site1, element;
  } steps[] = {{fe1->child(0), Qt::PartiallyChecked, Qt::PartiallyChecked},
               {fe1->child(1), Qt::Unchecked, Qt::PartiallyChecked},
               {fe2->child(0), Qt::Unchecked, Qt::Unchecked}};
  for (const Step& s : steps) {
    ClickShow(browser, s.clicked);
    EXPECT_EQ(fe1->checkState(1), s.site1);
    EXPECT_EQ(fe->checkState(1), s.element);
    Row* atomRow = RowOf(s.clicked);
    // Hiding an atom sets two fields that have to agree: the drawing state and a visibility of 0.
    EXPECT_EQ(atomRow->atom->drawingState, kDrawHidden);
    EXPECT_EQ(atomRow->atom->visibility, 0.0f);
  }
  // Checking the element shows every atom of it again, in the cell too.
  ClickShow(browser, fe);
  EXPECT_EQ(fe1->checkState(1), Qt::Checked);
  EXPECT_EQ(fe2->child(0)->checkState(1), Qt::Checked);
  // viewAtoms is a separate array from basisAtoms, so a change made in the tree has to reach both;
  // the rows themselves point to basis atoms.
  for (int i = 0; i < crystal->numAtoms; ++i)
    if (crystal->viewAtoms[i].atomicNumber == 26) {
      EXPECT_EQ(crystal->viewAtoms[i].drawingState, kDrawNormal);
    }
  // Oxygen is included on purpose: it was never hidden, so the clicks on iron must have left its
  // visibility at 1.
  for (int i = 0; i < crystal->numBasisAtoms; ++i) EXPECT_EQ(crystal->basisAtoms[i].visibility, 1.0f);
  // Unchecking it hides them in the cell.
  ClickShow(browser, fe);
  // Without the count the loop would also pass if it met no iron atom at all; 3 is the number of
  // iron atoms in the cell.
  int hidden = 0;
  for (int i = 0; i < crystal->numAtoms; ++i)
    if (crystal->viewAtoms[i].atomicNumber == 26) {
      EXPECT_EQ(crystal->viewAtoms[i].drawingState, kDrawHidden);
      ++hidden;
    }
  EXPECT_EQ(hidden, 3);
}

TEST(TSiteBrowser, ARealClickOnAShowBoxTogglesIt) {
  auto crystal = IronOxide();
  TSiteBrowser browser(crystal.get(), nullptr);
  browser.show();
  QTreeWidgetItem* fe = Top(browser, "Fe");
  // A row inside a collapsed parent has no rectangle to click on, so the tree is opened before the
  // position is asked for.
  browser.treeWidget->expandAll();
  QTreeWidgetItem* atom = fe->child(1)->child(0);  // Fe2's only atom
  QTreeWidget* tree = browser.treeWidget;
  const int left = tree->header()->sectionViewportPosition(1);
  const QRect row = tree->visualItemRect(atom);
  // The style is asked for the size of the check box instead of assuming one, since it differs
  // between platforms. HasCheckIndicator has to be set, as the style otherwise sees an item
  // without a box.
  QStyleOptionViewItem option;
  option.initFrom(tree);
  option.rect = QRect(left, row.top(), tree->columnWidth(1), row.height());
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
  // The box starts one focus-frame margin plus a pixel inside the column, so the click goes to
  // left + margin + half the box width. Only the width of the rectangle from the style is used,
  // not its position.
  const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
  const QPoint at(left + margin + box.width() / 2, row.center().y());
  // Item views receive mouse events on their viewport, and visualItemRect gives viewport
  // coordinates, so the click is sent there and not to the tree.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(atom->checkState(1), Qt::Unchecked);
  EXPECT_EQ(fe->child(1)->checkState(1), Qt::Unchecked);
  EXPECT_EQ(fe->checkState(1), Qt::PartiallyChecked);
  EXPECT_EQ(RowOf(atom)->atom->drawingState, kDrawHidden);
}

TEST(TSiteBrowser, ColourChooserOpensOnTheSecondClick) {
  auto crystal = IronOxide();
  TSiteBrowser browser(crystal.get(), nullptr);
  QTreeWidgetItem* fe = Top(browser, "Fe");
  QTreeWidgetItem* atom = fe->child(1)->child(0);
  // Two answers for three choosers: the third finds none left and counts as cancelled.
  // colourStarts gets an entry for each chooser opened, cancelled or not.
  ScriptedMessages().colourAnswers = {QColor(0, 255, 0), QColor(0, 0, 255)};
  browser.itemClicked(atom, TSiteBrowser::kColorColumn);
  EXPECT_TRUE(ScriptedMessages().colourStarts.empty());
  browser.itemClicked(atom, TSiteBrowser::kColorColumn);
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 1u);
  // Colours are stored with 16 bits per channel, so the chooser's 255 becomes 255 * 257 = 65535.
  const RGBColorF green{0, 65535, 0};
  EXPECT_EQ(RowOf(atom)->atom->color.green, green.green);
  EXPECT_EQ(RowOf(atom)->atom->color.red, 0);
  // The single-atom site takes the colour too.
  EXPECT_EQ(RowOf(fe->child(1))->copy.color.green, 65535);

  // The element row colours every atom of the element, through its sites.
  browser.itemClicked(fe, TSiteBrowser::kSiteColumn);
  // One click on the colour cell is enough here, because the click on the site column before it
  // already made this row the last clicked one. What counts is the row, not the cell.
  browser.itemClicked(fe, TSiteBrowser::kColorColumn);
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 2u);
  for (int i = 0; i < crystal->numBasisAtoms; ++i)
    if (crystal->basisAtoms[i].atomicNumber == 26) {
      EXPECT_EQ(crystal->basisAtoms[i].color.blue, 65535);
      EXPECT_EQ(crystal->basisAtoms[i].color.green, 0);
    }
  // A cancelled chooser changes nothing.
  browser.itemClicked(fe, TSiteBrowser::kColorColumn);
  EXPECT_EQ(ScriptedMessages().colourStarts.size(), 3u);
  EXPECT_EQ(crystal->basisAtoms[0].color.blue, 65535);
}

TEST(TSiteBrowser, RadiusPerElementAndPerAtom) {
  auto crystal = IronOxide();
  TSiteBrowser browser(crystal.get(), nullptr);
  browser.show();
  QTreeWidgetItem* fe = Top(browser, "Fe");
  struct Case {
    const char* typed;
    const char* shown;
    double radius;
  } cases[] = {{"1.5", "1.50", 1.5}, {"abc", "0.00", 0.0}, {"0.734", "0.73", 0.734}};
  // Text that is no number counts as 0. For 0.734 the row shows 0.73 but the atoms keep 0.734, and
  // as this is the last case, that value is what the end of the test expects.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    browser.onTreeWidgetItemDoubleClicked(fe, TSiteBrowser::kRadiusColumn);
    // The editor is a child of the viewport, found by type alone. An editor left over from the
    // previous case could be found instead, which is why the loop waits for its deletion.
    auto* editor = browser.treeWidget->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(c.typed);
    QTest::keyClick(editor, Qt::Key_Return);  // commits and closes the editor (queued)
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    EXPECT_EQ(fe->text(3), c.shown);
    // An element's radius is passed down to its site rows and from there to the atom rows.
    EXPECT_EQ(fe->child(0)->text(3), c.shown);
    EXPECT_EQ(fe->child(0)->child(1)->text(3), c.shown);
    for (int i = 0; i < crystal->numBasisAtoms; ++i)
      if (crystal->basisAtoms[i].atomicNumber == 26) {
        EXPECT_NEAR(crystal->basisAtoms[i].radius, c.radius, 1e-6);
      }
    for (int i = 0; i < crystal->numAtoms; ++i)
      if (crystal->viewAtoms[i].atomicNumber == 26) {
        EXPECT_NEAR(crystal->viewAtoms[i].radius, c.radius, 1e-6);
      }
  }
  // An atom of a single-atom site also sets its site's radius.
  QTreeWidgetItem* lone = fe->child(1)->child(0);
  // The double click marks this cell as being edited; the setText that follows then stands for the
  // editor's commit. The browser reads the 2 and writes it back as 2.00.
  browser.onTreeWidgetItemDoubleClicked(lone, TSiteBrowser::kRadiusColumn);
  lone->setText(TSiteBrowser::kRadiusColumn, "2");
  EXPECT_EQ(lone->text(3), "2.00");
  EXPECT_EQ(fe->child(1)->text(3), "2.00");
  EXPECT_NEAR(RowOf(lone)->atom->radius, 2.0, 1e-9);
  // The editor is let go: a later change of the row is no radius.
  lone->setText(TSiteBrowser::kRadiusColumn, "3");
  EXPECT_NEAR(RowOf(lone)->atom->radius, 2.0, 1e-9);
  // Site rows take no radius.
  browser.onTreeWidgetItemDoubleClicked(fe->child(0), TSiteBrowser::kRadiusColumn);
  fe->child(0)->setText(TSiteBrowser::kRadiusColumn, "9");
  EXPECT_NEAR(RowOf(fe->child(0)->child(0))->atom->radius, 0.734, 1e-6);
}

TEST(TSiteBrowser, InterfaceShowsBothCrystalsUnderHeaders) {
  auto first = SiteCrystal({{14, "", 0.5, 0, 0, 0}}, "Silicon");
  auto second = IronOxide();
  TInterface interface;
  interface.SetName("Boundary");
  // The interface gets plain pointers, and the two crystals are owned by the test. They are
  // declared before the interface and browser, so they are destroyed after them.
  interface.crystalA = first.get();
  interface.crystalB = second.get();
  TSiteBrowser browser(&interface, nullptr);
  ASSERT_EQ(ChildTexts(browser.treeWidget), QStringList({"Silicon", "FeO"}));
  QTreeWidgetItem* a = browser.treeWidget->topLevelItem(0);
  QTreeWidgetItem* b = browser.treeWidget->topLevelItem(1);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(b->isExpanded());
  // A header row carries -1 as its atomic number, which no element has, so it cannot be taken for
  // an element row.
  EXPECT_EQ(RowOf(a)->copy.atomicNumber, -1);
  EXPECT_EQ(ChildTexts(browser.treeWidget, a), QStringList({"Si"}));
  EXPECT_EQ(ChildTexts(browser.treeWidget, b), QStringList({"Fe", "O"}));
  // Headers do nothing, whatever is clicked.
  ScriptedMessages().colourAnswers = {QColor(Qt::green)};
  // Each column is clicked twice because the colour chooser opens on the second click; a single
  // one would prove nothing. One answer is scripted, and the chooser must still not open.
  for (int column = 0; column < 4; ++column) {
    browser.itemClicked(a, column);
    browser.itemClicked(a, column);
    browser.onTreeWidgetItemDoubleClicked(a, column);
  }
  EXPECT_TRUE(ScriptedMessages().colourStarts.empty());
  // A header is not even remembered as the last clicked row.
  EXPECT_EQ(browser.lastClicked, nullptr);
}

TEST(TSiteBrowser, CrossSectionShowsTheSitesOfItsCrystal) {
  auto crystal = IronOxide();
  TCrossSection section;
  section.SetName("Cut");
  section.sourceCrystal = crystal.get();
  TSiteBrowser browser(&section, nullptr);
  EXPECT_EQ(browser.windowTitle(), "Site Properties: Cut");
  // Unlike an interface, a section has one crystal, so the elements stand at the top level without
  // a header.
  EXPECT_EQ(ChildTexts(browser.treeWidget), QStringList({"Fe", "O"}));
  // The click acts on the source crystal's own atoms, so hiding oxygen through the section hides
  // it in the crystal too, and iron stays as it was.
  ClickShow(browser, Top(browser, "O"));
  for (int i = 0; i < crystal->numBasisAtoms; ++i)
    EXPECT_EQ(crystal->basisAtoms[i].drawingState, crystal->basisAtoms[i].atomicNumber == 8 ? kDrawHidden : kDrawNormal);
}

TEST(TSiteBrowser, EmptyCrystalGivesAnEmptyTree) {
  auto crystal = SiteCrystal({});
  TSiteBrowser browser(crystal.get(), nullptr);
  EXPECT_EQ(browser.treeWidget->topLevelItemCount(), 0);
}

// The crystal data replaced with more atoms (as the crystal data dialog's copy
// does): the rows may not reach the freed array; the next use shows the new atoms.
TEST(TSiteBrowser, RowsFollowTheCrystalWhenItsAtomsAreReplaced) {
  auto crystal = IronOxide();
  TSiteBrowser browser(crystal.get(), nullptr);
  browser.show();
  browser.treeWidget->expandAll();
  // The edit is made on a copy: its six atoms plus one silicon are set there, and update() then
  // carries the seven back into the crystal the browser is showing.
  TCrystal edited(crystal.get());
  std::vector<TAtom> atoms(edited.basisAtoms.get(), edited.basisAtoms.get() + edited.numBasisAtoms);
  TAtom extra = crystaltest::MakeAtom({14, 0.1, 0.2, 0.3});
  atoms.push_back(extra);
  edited.SetBasisAtoms(atoms.data(), static_cast<long>(atoms.size()));
  crystal->update(&edited);
  ASSERT_EQ(crystal->numBasisAtoms, 7);
  // The rows still hold pointers into the old atom array at this point. Staleness has to be found
  // without following any of them.
  EXPECT_TRUE(browser.isStale());
  // Painting reads no freed atom; a click builds the rows anew.
  browser.grab();
  // The row passed in belongs to the old tree and is replaced during the call, so the handler must
  // check for staleness before it uses the row, and no row pointer fetched earlier may be used
  // afterwards.
  browser.itemClicked(browser.treeWidget->topLevelItem(0), TSiteBrowser::kShowColumn);
  EXPECT_FALSE(browser.isStale());
  QStringList elements = ChildTexts(browser.treeWidget);
  // Sorted, because the test is about which elements appear and not about their order.
  elements.sort();
  EXPECT_EQ(elements, QStringList({"Fe", "O", "Si"}));
}
