// The bonds dialog: what it offers, which cell edits reach the bond list and
// which are refused, adding, deleting and switching all bonds on and off.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "crystal/TBondList.h"
#include "dialogs/TBondsDialog.h"
#include "dialogs/ViewDialogFields.h"
#include "tests/dialogs/EditorTestSupport.h"

using namespace editortest;

namespace {

// Allocates the bond and hands it to the object's list without freeing it here. The pointer
// returned is the same bond the dialog edits, so tests can read changes through it as long as the
// bond stays in the list. Thickness and draw flag keep their defaults, which the table shows as
// 0.250 and checked.
TBondData* Bond(TCrystalObject& object, int z1, int z2, float minimum, float maximum) {
  auto* bond = new TBondData;
  bond->firstElement = static_cast<short>(z1);
  bond->secondElement = static_cast<short>(z2);
  bond->minimumDistance = minimum;
  bond->maximumDistance = maximum;
  object.bondList.AddBond(bond);
  return bond;
}

QStringList ComboTexts(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Types a text into a cell as the table's editor would commit it.
void Type(TBondsDialog& dialog, int row, int column, const char* text) {
  // The item must already exist in the table. The text changes within this call, so a test can
  // look at the bond on its next line.
  dialog.bondTable->item(row, column)->setText(QString::fromLatin1(text));
}

// Silicon's cell atoms with their bonds perceived, drawn in a 1 x 1 x 1 view.
std::unique_ptr<TCrystal> BondedSilicon() {
  auto crystal = crystaltest::MakeCrystal({5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  crystal->SetName("Si");
  // DeactivateAllDrawsNoBond needs both bonds in the list and a non-zero count of bonds on screen,
  // so the view is built here as well.
  crystal->CreateBonds();
  crystal->CreateView(2, 2, 2);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  return crystal;
}

}  // namespace

TEST(TBondsDialog, FormTitleAndFirstBond) {
  // A bare object has no atom types, so the element lists have to be drawn from its bonds.
  TCrystalObject object;
  object.SetName("Bare");
  Bond(object, 26, 8, 1.85f, 2.21f);
  Bond(object, 8, 14, 1.5f, 1.7f);
  TBondsDialog dialog(&object, nullptr);
  EXPECT_EQ(dialog.objectName(), "TBondsDialog");
  EXPECT_EQ(dialog.windowTitle(), "Edit Bond Properties: Bare");
  // Fixed at 334, or as wide as its title needs in a title bar.
  const int width = std::max(334, TitleBarWidth(&dialog));
  EXPECT_EQ(dialog.width(), width);
  EXPECT_EQ(dialog.minimumWidth(), width);
  EXPECT_EQ(dialog.maximumWidth(), width);
  ASSERT_EQ(dialog.bondTable->rowCount(), 2);
  // Lengths are shown with two decimals, the width with three.
  const char* row0[] = {"Fe", "O", "1.85", "2.21", "0.250"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(dialog.bondTable->item(0, c)->text(), row0[c]) << c;
  EXPECT_EQ(dialog.bondTable->item(0, TBondsDialog::kDraw)->checkState(), Qt::Checked);
  // Without atom types: the distinct elements of the bonds, first before second.
  EXPECT_EQ(ComboTexts(dialog.fromAtom), QStringList({"Fe", "O", "Si"}));
  // The bonds are Fe-O and O-Si. Taking first before second gives Fe, O, O, Si, and the repeated
  // oxygen is dropped.
  EXPECT_EQ(ComboTexts(dialog.toAtom), QStringList({"Fe", "O", "Si"}));
  // Opening makes the first bond current and loads its window and elements into the fields, which
  // is why deleting is possible without a click.
  EXPECT_EQ(dialog.currentBond, 0);
  EXPECT_EQ(dialog.minBondLength->text(), "1.85");
  EXPECT_EQ(dialog.maxBondLength->text(), "2.21");
  EXPECT_EQ(dialog.fromAtom->currentText(), "Fe");
  EXPECT_EQ(dialog.toAtom->currentText(), "O");
  EXPECT_TRUE(dialog.deleteBondButton->isEnabled());
  const char* headers[] = {"From", "To", "Min", "Max", "Width", "Draw"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(dialog.bondTable->horizontalHeaderItem(c)->text(), headers[c]);
  const QString path = QDir::temp().filePath("quarvel-bonds-dialog.png");
  dialog.show();
  EXPECT_TRUE(dialog.grab().save(path));
}

TEST(TBondsDialog, ElementsOutsideTheTableBecomeCopper) {
  TCrystalObject object;
  // One number below the first element and one beyond the table. The dialog replaces both in the
  // bond itself while it opens, before any edit, so merely opening it can change the object.
  TBondData* bond = Bond(object, 0, 93, 1, 2);
  TBondsDialog dialog(&object, nullptr);
  EXPECT_EQ(bond->firstElement, 29);
  EXPECT_EQ(bond->secondElement, 29);
  EXPECT_EQ(dialog.bondTable->item(0, 0)->text(), "Cu");
}

TEST(TBondsDialog, AtomTypesAreOfferedEachOnce) {
  // Two iron types (different Debye-Waller factors) and oxygen.
  auto crystal = SiteCrystal({{26, "1", 0.5, 0, 0, 0}, {26, "2", 0.8, 0.5, 0.5, 0.5}, {8, "", 0.5, 0.5, 0, 0}});
  ASSERT_EQ(crystal->atomTypeCount, 3);
  TBondsDialog dialog(crystal.get(), nullptr);
  // One entry per atom type, so Fe appears twice, whereas a list drawn from bonds names each
  // element once. The two entries have the same text and can be told apart only by index.
  EXPECT_EQ(ComboTexts(dialog.fromAtom), QStringList({"Fe", "Fe", "O"}));
  EXPECT_TRUE(dialog.addBondButton->isEnabled());
}

TEST(TBondsDialog, CellEditsReachTheBondOnlyWhenValid) {
  struct Case {
    int column;
    const char* typed;
    bool accepted;
    const char* shown;  // the cell afterwards
  } cases[] = {
      {TBondsDialog::kFrom, "fe", true, "Fe"},    {TBondsDialog::kFrom, "Fe2", true, "Fe"},
      {TBondsDialog::kFrom, "Xx", false, "Xx"},   {TBondsDialog::kTo, "si", true, "Si"},
      {TBondsDialog::kTo, "", false, ""},         {TBondsDialog::kMin, "1.2", true, "1.20"},
      {TBondsDialog::kMin, "2.0", false, "2.0"},  {TBondsDialog::kMin, "2.5", false, "2.5"},
      {TBondsDialog::kMin, "0", false, "0"},      {TBondsDialog::kMin, "-1", false, "-1"},
      {TBondsDialog::kMin, "abc", false, "abc"},  {TBondsDialog::kMax, "3.456", true, "3.46"},
      {TBondsDialog::kMax, "0.5", false, "0.5"},  {TBondsDialog::kMax, "0.2", false, "0.2"},
      {TBondsDialog::kMax, "inf", false, "inf"},  {TBondsDialog::kWidth, "0.5", true, "0.500"},
      {TBondsDialog::kWidth, "0", false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
    TCrystalObject object;
    TBondData* bond = Bond(object, 8, 8, 0.5f, 2.0f);
    // A copy by value, since the dialog edits the bond in place. Each accepted case must differ
    // from these values, or a successful edit would look like a refusal.
    const TBondData before = *bond;
    TBondsDialog dialog(&object, nullptr);
    Type(dialog, 0, c.column, c.typed);
    EXPECT_EQ(dialog.bondTable->item(0, c.column)->text(), c.shown);
    // Thickness is compared separately, so the width cases count whether or not the bond's own
    // comparison covers it.
    EXPECT_EQ(*bond != before || bond->thickness != before.thickness, c.accepted);
  }
  TCrystalObject object;
  TBondData* bond = Bond(object, 8, 8, 0.5f, 2.0f);
  TBondsDialog dialog(&object, nullptr);
  Type(dialog, 0, TBondsDialog::kFrom, "Fe2");
  EXPECT_EQ(bond->firstElement, 26);
  // After one accepted edit, a refused one must keep the last good element, iron, rather than go
  // back to the oxygen the bond started with.
  Type(dialog, 0, TBondsDialog::kFrom, "Xx");
  EXPECT_EQ(bond->firstElement, 26);
  dialog.bondTable->item(0, TBondsDialog::kDraw)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(bond->draw);
}

TEST(TBondsDialog, AddTakesTheChosenElementsAndAWindowThatFitsADistance) {
  TCrystalObject object;
  Bond(object, 26, 8, 1.85f, 2.21f);
  TBondsDialog dialog(&object, nullptr);
  // The reverse of the existing Fe-O bond, so an added O-Fe bond shows that the elements came from
  // the lists and not from the current bond.
  dialog.fromAtom->setCurrentIndex(1);  // O
  dialog.toAtom->setCurrentIndex(0);    // Fe
  // Equal lengths are refused like reversed ones. Unlike a cell edit, "+" takes a minimum of 0,
  // and a minimum that is not a number does not stop the bond from being added.
  struct Case {
    const char* minimum;
    const char* maximum;
    bool added;
  } cases[] = {{"3", "1", false}, {"1", "1", false}, {"0.00", "2.35", true}, {"x", "1.5", true}};
  // Starts at 1 for the bond made above; the two accepted cases bring it to 3.
  int expected = 1;
  dialog.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + " .. " + c.maximum);
    ScriptedMessages().clear();
    // Sends real key presses instead of calling setText, so the input passes through whatever the
    // field does while a user types. The old text is selected and deleted first, or the new digits
    // would be appended to it.
    for (auto [field, text] : {std::pair{dialog.minBondLength, c.minimum}, std::pair{dialog.maxBondLength, c.maximum}}) {
      field->selectAll();
      QTest::keyClick(field, Qt::Key_Delete);
      QTest::keyClicks(field, QString::fromLatin1(text));
    }
    QTest::mouseClick(dialog.addBondButton, Qt::LeftButton);
    if (c.added) ++expected;
    ASSERT_EQ(object.bondList.GetNumberOfBonds(), expected);
    EXPECT_EQ(dialog.bondTable->rowCount(), expected);
    // A "+" that adds nothing says why.
    if (c.added) {
      EXPECT_TRUE(ScriptedMessages().messages().empty());
    } else {
      // An assertion, because the next check reads the first message and must not do so on an
      // empty list.
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
      EXPECT_EQ(ScriptedMessages().messages()[0],
                QString("No bond was added: the minimum length (%1) must be less than the maximum length (%2).")
                    .arg(c.minimum, c.maximum));
    }
  }
  // The first two cases add nothing, so index 1 holds the third case, 0.00 to 2.35.
  TBondData* added = object.bondList.GetBond(1);
  EXPECT_EQ(added->firstElement, 8);
  EXPECT_EQ(added->secondElement, 26);
  EXPECT_FLOAT_EQ(added->minimumDistance, 0.0f);
  EXPECT_FLOAT_EQ(added->maximumDistance, 2.35f);
  EXPECT_TRUE(added->draw);
  EXPECT_EQ(dialog.bondTable->item(1, TBondsDialog::kWidth)->text(), "0.250");
  EXPECT_EQ(dialog.currentBond, 2);  // the last one added
  EXPECT_EQ(dialog.bondTable->currentRow(), 2);
}

TEST(TBondsDialog, AddIsOffWithoutElements) {
  TCrystalObject object;  // neither atom types nor bonds
  TBondsDialog dialog(&object, nullptr);
  EXPECT_EQ(dialog.fromAtom->count(), 0);
  EXPECT_FALSE(dialog.addBondButton->isEnabled());
  // The lists and the button say why nothing can be added.
  EXPECT_EQ(dialog.fromAtom->placeholderText(), "none");
  EXPECT_EQ(dialog.toAtom->placeholderText(), "none");
  EXPECT_TRUE(dialog.addBondButton->toolTip().startsWith("No element to bond"));
  ScriptedMessages().clear();
  dialog.addBond();  // even called directly it indexes nothing, and says so
  EXPECT_EQ(object.bondList.GetNumberOfBonds(), 0);
  // The direct call bypasses the disabled button, so addBond has to check for an empty list
  // itself.
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_FALSE(dialog.deleteBondButton->isEnabled());
  // The placeholder is drawn: the empty list differs from one without it.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Grabbed before the placeholder is cleared; the two images can differ only if the hint was
  // really painted.
  const QImage hinted = dialog.fromAtom->grab().toImage();
  dialog.fromAtom->setPlaceholderText(QString());
  EXPECT_NE(dialog.fromAtom->grab().toImage(), hinted);
}

TEST(TBondsDialog, DeleteLeavesNoBondCurrent) {
  TCrystalObject object;
  Bond(object, 26, 8, 1.85f, 2.21f);
  Bond(object, 8, 14, 1.5f, 1.7f);
  Bond(object, 14, 14, 2.2f, 2.4f);
  TBondsDialog dialog(&object, nullptr);
  dialog.show();
  // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
  // table around it.
  QTest::mouseClick(dialog.bondTable->viewport(), Qt::LeftButton, {},
                    dialog.bondTable->visualItemRect(dialog.bondTable->item(1, 0)).center());
  EXPECT_EQ(dialog.currentBond, 1);
  EXPECT_EQ(dialog.fromAtom->currentText(), "O");
  QTest::mouseClick(dialog.deleteBondButton, Qt::LeftButton);
  ASSERT_EQ(object.bondList.GetNumberOfBonds(), 2);
  // With the middle bond of three gone, the Si-Si bond moves from index 2 to index 1.
  EXPECT_EQ(object.bondList.GetBond(1)->firstElement, 14);
  EXPECT_EQ(dialog.bondTable->rowCount(), 2);
  // No neighbour becomes current after a deletion, so a second press cannot remove another bond by
  // accident; a row has to be chosen first.
  EXPECT_EQ(dialog.currentBond, -1);
  EXPECT_FALSE(dialog.deleteBondButton->isEnabled());
  // Called directly, past the disabled button: with no current bond it has to leave the list
  // alone.
  dialog.deleteBond();
  EXPECT_EQ(object.bondList.GetNumberOfBonds(), 2);
  // A click in a row makes its bond current again, which turns the delete button back on.
  dialog.drawClicked(0, 2);
  EXPECT_EQ(dialog.currentBond, 0);
  EXPECT_TRUE(dialog.deleteBondButton->isEnabled());
  dialog.drawClicked(7, 0);  // beyond the bonds
  EXPECT_FALSE(dialog.deleteBondButton->isEnabled());
}

TEST(TBondsDialog, DeactivateAllDrawsNoBond) {
  auto crystal = BondedSilicon();
  ASSERT_GT(crystal->bondList.GetNumberOfBonds(), 0);
  // The callback does nothing; only the returned number of bonds on screen matters. It is taken
  // before the dialog opens, as the count to come back to.
  const long drawn = crystal->ForEachScreenBond([](int, int, const TBondData&) {});
  ASSERT_GT(drawn, 0);
  TBondsDialog dialog(crystal.get(), nullptr);
  // The buttons are found by object name, and findChild returns null if a name no longer matches,
  // so renaming one breaks this test.
  QTest::mouseClick(dialog.findChild<QPushButton*>("deactivateAll_2"), Qt::LeftButton);
  for (int i = 0; i < dialog.bondTable->rowCount(); ++i)
    EXPECT_EQ(dialog.bondTable->item(i, TBondsDialog::kDraw)->checkState(), Qt::Unchecked);
  EXPECT_EQ(crystal->ForEachScreenBond([](int, int, const TBondData&) {}), 0);
  QTest::mouseClick(dialog.findChild<QPushButton*>("activateAll"), Qt::LeftButton);
  // Getting the same count back shows that deactivating only cleared the draw flags and removed no
  // bond from the list.
  EXPECT_EQ(crystal->ForEachScreenBond([](int, int, const TBondData&) {}), drawn);
}
