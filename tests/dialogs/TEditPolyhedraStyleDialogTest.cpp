// The polyhedra style dialog: rows per polyhedron type grouped by central
// element, the three-state Show column, opacity through the slider, colours,
// and rows that follow the crystal when its polyhedron types are replaced.

#include <gtest/gtest.h>

#include <QDir>
#include <QSlider>
#include <QTest>

#include "core/TCoordinationShape.h"
#include "dialogs/TEditPolyhedraStyleDialog.h"
#include "tests/dialogs/EditorTestSupport.h"

using namespace editortest;

namespace {

// One silicon and one oxygen atom, with no polyhedron type yet: the tests add the types they need,
// and one test relies on there being none.
std::unique_ptr<TCrystal> Quartz() { return SiteCrystal({{14, "", 0.5, 0, 0, 0}, {8, "", 0.5, 0.5, 0.5, 0.5}}, "SiO2"); }

// Stands in for a click on the check box in column 2: the box takes its new state first, then the
// handler runs and reads it. A partly checked box becomes checked, since anything but Checked is
// turned on.
void ClickShow(TEditPolyhedraStyleDialog& dialog, QTreeWidgetItem* row) {
  row->setCheckState(2, row->checkState(2) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  dialog.itemClicked(row, TEditPolyhedraStyleDialog::kShowColumn);
}

}  // namespace

TEST(TEditPolyhedraStyleDialog, OneTypeIsOneRowWithoutElementRow) {
  auto crystal = Quartz();
  // The returned pointer belongs to the crystal's list. The tests compare it with what the dialog
  // shows and read it to see what the dialog stored.
  TCoordinationShape* tetrahedron = AddPolyhedronType(*crystal, 14, 8, 4, 0.6f);
  TEditPolyhedraStyleDialog dialog(crystal.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Polyhedra Editor for SiO2");
  EXPECT_EQ(dialog.size(), QSize(548, 349));
  ASSERT_EQ(dialog.sites->topLevelItemCount(), 1);
  QTreeWidgetItem* row = dialog.sites->topLevelItem(0);
  EXPECT_EQ(row->text(0), "Si-O");
  EXPECT_EQ(row->text(1), "4");
  EXPECT_EQ(row->checkState(2), Qt::Checked);
  EXPECT_EQ(row->text(4), "0.60");
  EXPECT_EQ(row->childCount(), 0);
  // The first type is selected as if clicked: its preview, the slider at 59.
  EXPECT_EQ(dialog.polyhedra->polyhedron, tetrahedron);
  // The slider runs to 99, not 100: 0.6 * 99 = 59.4, which lands on 59. Going back, 59 / 99 =
  // 0.596 is shown as 0.60, so selecting a row does not alter the text.
  EXPECT_EQ(dialog.opacitySlider->value(), 59);
  EXPECT_EQ(row->text(4), "0.60");  // 59 / 99 shown again as 0.60
  dialog.show();
  EXPECT_TRUE(dialog.grab().save(QDir::temp().filePath("quarvel-polyhedra-dialog.png")));
}

TEST(TEditPolyhedraStyleDialog, TwoTypesOfOneElementShareAnElementRow) {
  auto crystal = SiteCrystal({{26, "", 0.5, 0, 0, 0}, {8, "", 0.5, 0.5, 0.5, 0.5}}, "FeO");
  TCoordinationShape* four = AddPolyhedronType(*crystal, 26, 8, 4);
  TCoordinationShape* six = AddPolyhedronType(*crystal, 26, 8, 6);
  TEditPolyhedraStyleDialog dialog(crystal.get(), nullptr);
  ASSERT_EQ(dialog.sites->topLevelItemCount(), 1);
  QTreeWidgetItem* fe = dialog.sites->topLevelItem(0);
  // With two types of one central element the top row carries just the element symbol and the
  // types move below it, told apart by their coordination number in column 1.
  EXPECT_EQ(fe->text(0), "Fe");
  EXPECT_TRUE(fe->isExpanded());
  ASSERT_EQ(fe->childCount(), 2);
  EXPECT_EQ(fe->child(0)->text(1), "4");
  EXPECT_EQ(fe->child(1)->text(1), "6");
  // Hiding one of two types leaves the element row partly checked; hiding the second as well turns
  // it unchecked. The parent's state is worked out anew from its children after each click.
  ClickShow(dialog, fe->child(0));
  EXPECT_EQ(fe->checkState(2), Qt::PartiallyChecked);
  EXPECT_FALSE(four->shown);
  EXPECT_TRUE(six->shown);
  ClickShow(dialog, fe->child(1));
  EXPECT_EQ(fe->checkState(2), Qt::Unchecked);
  EXPECT_FALSE(six->shown);
  // The element row passes its new state down.
  ClickShow(dialog, fe);
  // The element row was unchecked, so the click checks it, and both children and both types
  // follow. State thus flows up from a type row and down from an element row.
  EXPECT_EQ(fe->child(0)->checkState(2), Qt::Checked);
  EXPECT_TRUE(four->shown);
  EXPECT_TRUE(six->shown);
}

TEST(TEditPolyhedraStyleDialog, SliderSetsTheCurrentTypesOpacity) {
  auto crystal = Quartz();
  TCoordinationShape* tetrahedron = AddPolyhedronType(*crystal, 14, 8, 4);
  TEditPolyhedraStyleDialog dialog(crystal.get(), nullptr);
  struct Case {
    int slider;
    const char* shown;
  } cases[] = {{50, "0.51"}, {99, "1.00"}, {0, "0.00"}, {33, "0.33"}};
  // The text is slider / 99 with two decimals: 50 / 99 = 0.505 gives 0.51 and 33 / 99 gives 0.33.
  // The stored opacity must match that text to 1e-6, so it is the rounded 0.51 that goes into the
  // type, not 0.50505.
  for (const Case& c : cases) {
    dialog.opacitySlider->setValue(c.slider);
    EXPECT_EQ(dialog.sites->topLevelItem(0)->text(4), c.shown);
    EXPECT_NEAR(tetrahedron->opacity, QString(c.shown).toFloat(), 1e-6);
  }
}

TEST(TEditPolyhedraStyleDialog, ColourOnTheSecondClickOfTheColorCell) {
  auto crystal = Quartz();
  TCoordinationShape* a = AddPolyhedronType(*crystal, 14, 8, 4);
  // Oxygen as the central element puts this type in a top-level row of its own, so row 1 stands
  // for b and a can serve as the type that must stay red.
  TCoordinationShape* b = AddPolyhedronType(*crystal, 8, 14, 6);
  TEditPolyhedraStyleDialog dialog(crystal.get(), nullptr);
  QTreeWidgetItem* second = dialog.sites->topLevelItem(1);
  // One answer is scripted, so the first chooser returns blue and the next one to open counts as
  // cancelled.
  ScriptedMessages().colourAnswers = {QColor(0, 0, 255)};
  // The first click on a row makes it current and shows its type in the preview; the chooser opens
  // when the row that is already current is clicked in the colour column.
  dialog.itemClicked(second, TEditPolyhedraStyleDialog::kColorColumn);
  EXPECT_TRUE(ScriptedMessages().colourStarts.empty());
  EXPECT_EQ(dialog.polyhedra->polyhedron, b);
  dialog.itemClicked(second, TEditPolyhedraStyleDialog::kColorColumn);
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 1u);
  EXPECT_EQ(b->color.blue, 65535);
  EXPECT_EQ(b->color.red, 0);
  EXPECT_EQ(second->background(3).color(), QColor(0, 0, 255));
  EXPECT_EQ(a->color.red, 65535);  // red by default, untouched
  // Cancelled: nothing changes.
  dialog.itemClicked(second, TEditPolyhedraStyleDialog::kColorColumn);
  EXPECT_EQ(b->color.blue, 65535);
}

TEST(TEditPolyhedraStyleDialog, NoTypesNoRowsAndAWhitePreview) {
  auto crystal = Quartz();
  TEditPolyhedraStyleDialog dialog(crystal.get(), nullptr);
  EXPECT_EQ(dialog.sites->topLevelItemCount(), 0);
  EXPECT_EQ(dialog.polyhedra->polyhedron, nullptr);
  // grab() runs the preview's paint code with a null polyhedron, which has to leave the background
  // white instead of reading through the pointer.
  const QImage picture = dialog.polyhedra->grab().toImage();
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::white));
}

// The crystal rebuilt (its polyhedron types freed and found anew): the preview
// and the rows may not reach the freed types.
TEST(TEditPolyhedraStyleDialog, RowsFollowTheCrystalWhenItsTypesAreReplaced) {
  auto crystal = Quartz();
  AddPolyhedronType(*crystal, 14, 8, 4);
  TEditPolyhedraStyleDialog dialog(crystal.get(), nullptr);
  dialog.show();
  // This frees the types while the dialog's rows and preview still refer to them. Nothing tells
  // the dialog, so it has to notice by itself, which isStale() reports.
  TCrystal::ClearCoordinationShapeList(&crystal->coordinationShapes);
  TCoordinationShape* four = AddPolyhedronType(*crystal, 26, 8, 4);
  TCoordinationShape* six = AddPolyhedronType(*crystal, 26, 8, 6);
  EXPECT_TRUE(dialog.isStale());
  dialog.polyhedra->grab();  // paints no freed type
  // Moving the slider normally writes to the current type, which is gone here. The dialog must
  // rebuild its rows before using one, and then the first new type is the current one.
  dialog.opacitySlider->setValue(10);
  EXPECT_FALSE(dialog.isStale());
  ASSERT_EQ(dialog.sites->topLevelItemCount(), 1);
  EXPECT_EQ(dialog.sites->topLevelItem(0)->text(0), "Fe");
  EXPECT_EQ(dialog.polyhedra->polyhedron, four);
  (void)six;
  // Hidden and shown again: a replaced list is read anew as well.
  dialog.hide();
  TCrystal::ClearCoordinationShapeList(&crystal->coordinationShapes);
  AddPolyhedronType(*crystal, 14, 8, 4);
  // No click or slider move is needed this time: showing the dialog is itself a point where the
  // rows are checked against the crystal.
  dialog.show();
  EXPECT_EQ(dialog.sites->topLevelItem(0)->text(0), "Si-O");
}
