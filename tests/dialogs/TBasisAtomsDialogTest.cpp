// The basis atoms dialog: rows as the basis holds them, symbols, tags and
// numbers typed into cells, "+" and "-", what OK writes and what Cancel keeps.

#include <QHeaderView>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <cmath>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "dialogs/TAtomTable.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "formats/AtomData.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

using namespace celldialogs;

namespace {

// Rutile TiO2 (P4_2/mnm, a = 4.594, c = 2.959 A): Ti at 2a, O at 4f with
// x = 0.3049; the oxygen tagged, with an occupancy the fields cannot show.
std::unique_ptr<TCrystal> Rutile() {
  // The titanium entry stops at its Debye-Waller factor, 0.45, and its occupancy then shows as
  // 1.00. The oxygen's 0.30486 and 0.333 carry more digits than the cells print (0.3049 and 0.33),
  // so a value read back from a cell can be told from one kept in full.
  auto crystal = crystaltest::MakeCrystal({4.594, 4.594, 2.959, 90, 90, 90}, 136,
                                          {{22, 0, 0, 0, 0.45}, {8, 0.30486, 0.30486, 0, 0.6, 0.333}});
  // Finds the oxygen by atomic number, so the fixture does not depend on the order in which the
  // basis is stored. The tag "1" is the old value a refused tag edit has to leave in place.
  for (long i = 0; i < crystal->numBasisAtoms; ++i)
    if (crystal->basisAtoms[i].atomicNumber == 8) crystal->basisAtoms[i].SetName("1");
  return crystal;
}

// The index returned serves both as table row and as basis index, because the dialog lists the
// atoms in basis order. Callers do not test for -1, so ask only for an element the crystal still
// holds: once titanium has been replaced and accepted, 22 is no longer found.
int RowOf(TCrystal& crystal, int z) {
  for (long i = 0; i < crystal.numBasisAtoms; ++i)
    if (crystal.basisAtoms[i].atomicNumber == z) return int(i);
  return -1;
}

}  // namespace

TEST(BasisAtomsDialog, ShowsEachBasisAtomInARow) {
  auto rutile = Rutile();
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Atoms in the Motif");
  // Opens at the size it was drawn at, or larger where its texts need more room.
  EXPECT_EQ(dialog.size(), QSize(500, 417).expandedTo(dialog.minimumSizeHint()));
  TAtomTable* table = dialog.table();
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 7);
  const char* headers[7] = {"Symbol", "Tag", "X", "Y", "Z", "DW", "OCC"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(table->horizontalHeaderItem(c)->text(), headers[c]);
  // The drawn widths, or wider where a header needs more ("Tag" is cut at 28).
  const struct {
    int column, drawn;
  } widths[] = {{0, 50}, {1, 28}, {5, 64}};
  for (const auto& w : widths) {
    // Lower bounds rather than exact widths, since the header's size hint changes with font and
    // style. The first check catches a column narrower than drawn, the second one that cuts its
    // header text.
    EXPECT_GE(table->columnWidth(w.column), w.drawn) << w.column;
    EXPECT_GE(table->columnWidth(w.column), table->horizontalHeader()->sectionSizeHint(w.column)) << w.column;
  }
  const int ti = RowOf(*rutile, 22), o = RowOf(*rutile, 8);
  EXPECT_EQ(Cell(table, ti, 0), "Ti");
  EXPECT_EQ(Cell(table, ti, 1), "-");
  // Two decimals hold for a row loaded from the basis; a row made by "+" shows its occupancy as
  // 1.0000, as the tests for "+" expect.
  EXPECT_EQ(Cell(table, ti, 6), "1.00");
  EXPECT_EQ(Cell(table, o, 0), "O");
  EXPECT_EQ(Cell(table, o, 1), "1");
  EXPECT_EQ(Cell(table, o, 2), "0.3049");
  EXPECT_EQ(Cell(table, o, 4), "0.0000");
  EXPECT_EQ(Cell(table, o, 5), "0.6000");
  EXPECT_EQ(Cell(table, o, 6), "0.33");
  // Filling the table must not count as an edit, so the flag is still false after construction.
  EXPECT_FALSE(dialog.isChanged());
}

TEST(BasisAtomsDialog, ASymbolTypedTakesAnAtomOfThatElementOrANewType) {
  auto rutile = Rutile();
  // Copied before any dialog opens, so the later checks compare with the count from before the
  // edits, even after OK has raised it.
  const short types = rutile->atomTypeCount;
  const int ti = RowOf(*rutile, 22), o = RowOf(*rutile, 8);
  {
    // This dialog ends with the block, neither accepted nor rejected, so the next one starts from
    // the titanium row again.
    TBasisAtomsDialog dialog(rutile.get(), nullptr);
    // "o" in the titanium row: the oxygen row gives its colour, radius and type.
    dialog.table()->item(ti, 0)->setText("o");
    const TAtom* changed = dialog.atomAt(ti);
    const TAtom* oxygen = dialog.atomAt(o);
    EXPECT_EQ(changed->atomicNumber, 8);
    EXPECT_EQ(changed->symbol, oxygen->symbol);
    EXPECT_EQ(changed->atomType, oxygen->atomType);
    EXPECT_EQ(changed->radius, oxygen->radius);
    EXPECT_EQ(changed->color.red, oxygen->color.red);
    EXPECT_TRUE(dialog.isChanged());
  }
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  // Xenon is nowhere in the table: its own radius and colour and a new type.
  dialog.table()->item(ti, 0)->setText("Xe");
  const TAtom* xenon = dialog.atomAt(ti);
  EXPECT_EQ(xenon->atomicNumber, 54);
  EXPECT_STREQ(xenon->symbol, "Xe");
  EXPECT_NEAR(xenon->radius, atomicRadius("Xe"), 1e-6);
  // A new type takes the next number after the crystal's count, and the dialog's own count rises
  // with it: with 2 types, xenon would become type 3.
  EXPECT_EQ(xenon->atomType, types + 1);
  EXPECT_EQ(dialog.typeCount(), types + 1);
  EXPECT_EQ(rutile->atomTypeCount, types) << "the crystal's count waits for OK";
  // A symbol of no element leaves the row alone.
  dialog.table()->item(o, 0)->setText("Qq");
  EXPECT_EQ(dialog.atomAt(o)->atomicNumber, 8);
  dialog.reject();
  EXPECT_EQ(rutile->atomTypeCount, types);
  TBasisAtomsDialog again(rutile.get(), nullptr);
  again.table()->item(ti, 0)->setText("Xe");
  again.accept();
  // The count goes up although xenon replaced the titanium atom: accepting adds the new type and
  // does not take the old one out of the count.
  EXPECT_EQ(rutile->atomTypeCount, types + 1);
  EXPECT_EQ(rutile->basisAtoms[ti].atomicNumber, 54);
}

// An atom without a tag is shown as "-", so a leading dash has to be read back as an empty tag;
// otherwise an untouched row would gain a tag on OK. Five characters are the most a tag can hold.
TEST(BasisAtomsDialog, TagsBeginningWithADashAreNoTagAndLongOnesAreRefused) {
  struct Case {
    const char* text;
    const char* stored;
    bool taken;
  } cases[] = {
      {"-", "", true}, {"-b", "", true}, {"", "", true}, {"Fe12", "Fe12", true}, {"w3a1b", "w3a1b", true},
      {"abcdef", "1", false},  // six characters: no room in the tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedMessages().clear();
    // A fresh crystal for each case, because an accepted tag is written to the basis and would
    // change the "1" that the refused case expects to find.
    auto rutile = Rutile();
    const int o = RowOf(*rutile, 8);
    TBasisAtomsDialog dialog(rutile.get(), nullptr);
    // Setting the item's text bypasses the cell editor and its length limit, so the six characters
    // of "abcdef" do get as far as OK.
    dialog.table()->item(o, 1)->setText(c.text);
    dialog.accept();
    // A refusal shows in three ways: the dialog is not accepted, exactly one message appears, and
    // the basis keeps its old tag.
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken);
    EXPECT_EQ(ScriptedMessages().messages().size(), c.taken ? 0u : 1u);
    EXPECT_STREQ(rutile->basisAtoms[o].name, c.stored);
  }
}

TEST(BasisAtomsDialog, TheTagEditorTakesFiveCharacters) {
  auto rutile = Rutile();
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  // The application reports a focus widget only while one of its windows is active, so without
  // this the editor could not be found below.
  ASSERT_TRUE(ShowActive(&dialog));
  TypeInCell(dialog.table(), 0, 1, "abcdefgh");
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  // The limit works while typing: of the eight characters sent, the last three never enter the
  // field, so OK has nothing to refuse.
  EXPECT_EQ(editor->maxLength(), 5);
  EXPECT_EQ(editor->text(), "abcde");
  dialog.accept();  // commits the open editor
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_STREQ(rutile->basisAtoms[0].name, "abcde");
}

TEST(BasisAtomsDialog, OkCommitsTheCellBeingEdited) {
  auto rutile = Rutile();
  const int o = RowOf(*rutile, 8);
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  TypeInCell(dialog.table(), o, 4, "0.25");
  // click() does not move the keyboard focus, so the open editor is not closed by losing it. The
  // 0.25 reaches the basis only if accepting commits the editor first.
  dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_NEAR(rutile->basisAtoms[o].z, 0.25, 1e-7);
}

TEST(BasisAtomsDialog, OkKeepsWhatTheCellsCannotShow) {
  // An edit of the titanium row must not round the oxygen's x to 4 places nor
  // its occupancy to the 2 places the column shows.
  auto rutile = Rutile();
  const int ti = RowOf(*rutile, 22), o = RowOf(*rutile, 8);
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  dialog.table()->item(ti, 5)->setText("0.5");
  dialog.accept();
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so an x rewritten from its cell as
  // 0.3049 or an occupancy rewritten as 0.33 would fail here.
  EXPECT_DOUBLE_EQ(rutile->basisAtoms[o].x, 0.30486);
  EXPECT_DOUBLE_EQ(rutile->basisAtoms[o].occupancy, 0.333);
  EXPECT_DOUBLE_EQ(rutile->basisAtoms[o].debyeWaller, 0.6);
  EXPECT_DOUBLE_EQ(rutile->basisAtoms[ti].debyeWaller, 0.5);
}

TEST(BasisAtomsDialog, PlusCopiesTheSelectedOrTheLastRow) {
  // Each atom has its own element and its own x, so a copied row can be traced to its source: Ni
  // with 0.3000 can only come from row 2.
  auto crystal = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1,
                                          {{26, 0.1, 0, 0}, {27, 0.2, 0, 0}, {28, 0.3, 0, 0}, {29, 0.4, 0, 0}});
  {
    TBasisAtomsDialog dialog(crystal.get(), nullptr);
    // The copy goes directly below its source and becomes the current row: nickel in row 2 gives a
    // second nickel in row 3, and copper moves from 3 to 4.
    dialog.table()->selectRow(2);
    dialog.findChild<QPushButton*>("addAtom")->click();
    ASSERT_EQ(dialog.table()->rowCount(), 5);
    EXPECT_EQ(dialog.rowCount(), 5);
    EXPECT_EQ(Cell(dialog.table(), 3, 0), "Ni");
    EXPECT_EQ(Cell(dialog.table(), 3, 2), "0.3000");
    EXPECT_EQ(Cell(dialog.table(), 3, 6), "1.0000");
    EXPECT_EQ(Cell(dialog.table(), 4, 0), "Cu");
    EXPECT_EQ(dialog.table()->currentRow(), 3);
    EXPECT_TRUE(dialog.isChanged());
  }
  TBasisAtomsDialog dialog(crystal.get(), nullptr);
  // In Qt, clearing the selection leaves the current cell as it is. With no row selected, "+"
  // falls back to the last one, so copper at 0.4 is copied to row 4.
  dialog.table()->clearSelection();
  dialog.findChild<QPushButton*>("addAtom")->click();
  ASSERT_EQ(dialog.table()->rowCount(), 5);
  EXPECT_EQ(Cell(dialog.table(), 4, 0), "Cu");
  EXPECT_EQ(Cell(dialog.table(), 4, 2), "0.4000");
  dialog.accept();
  ASSERT_EQ(crystal->numBasisAtoms, 5);
  EXPECT_EQ(crystal->basisAtoms[4].atomicNumber, 29);
}

TEST(BasisAtomsDialog, PlusInAnEmptyTableAddsCopperAtTheOrigin) {
  auto crystal = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {});
  TBasisAtomsDialog dialog(crystal.get(), nullptr);
  ASSERT_EQ(dialog.table()->rowCount(), 0);
  dialog.addAtom();
  ASSERT_EQ(dialog.table()->rowCount(), 1);
  // The defaults when there is no row to copy: copper, no tag, the origin, a Debye-Waller factor
  // of 0.5 and full occupancy.
  const char* expected[7] = {"Cu", "-", "0.0000", "0.0000", "0.0000", "0.5000", "1.0000"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Cell(dialog.table(), 0, c), expected[c]) << c;
  dialog.accept();
  ASSERT_EQ(crystal->numBasisAtoms, 1);
  EXPECT_EQ(crystal->basisAtoms[0].atomicNumber, 29);
}

TEST(BasisAtomsDialog, MinusDeletesTheSelectedRowOnly) {
  auto crystal = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {{26, 0.1, 0, 0}, {29, 0.4, 0, 0}});
  TBasisAtomsDialog dialog(crystal.get(), nullptr);
  // With nothing selected, deleting must neither fall back to another row, as "+" does, nor set
  // the changed flag.
  dialog.table()->clearSelection();
  dialog.deleteAtom();
  EXPECT_EQ(dialog.table()->rowCount(), 2);
  EXPECT_FALSE(dialog.isChanged());
  dialog.table()->selectRow(0);
  dialog.deleteAtom();
  ASSERT_EQ(dialog.table()->rowCount(), 1);
  EXPECT_EQ(Cell(dialog.table(), 0, 0), "Cu");
  // Selects again rather than relying on what is selected after the previous deletion.
  dialog.table()->selectRow(0);
  dialog.deleteAtom();
  EXPECT_EQ(dialog.rowCount(), 0);
  // Deleting the last row is allowed, and OK then writes an empty basis instead of refusing it.
  dialog.accept();
  EXPECT_EQ(crystal->numBasisAtoms, 0);
}

TEST(BasisAtomsDialog, CancelKeepsTheBasis) {
  auto rutile = Rutile();
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  // An edited value and an added row are both pending at the reject, so the count and the
  // coordinate each have something to lose. The check expects x = 0, which holds for the titanium
  // atom, so titanium has to be row 0.
  dialog.table()->item(0, 2)->setText("0.7");
  dialog.table()->selectRow(1);
  dialog.addAtom();
  dialog.reject();
  EXPECT_EQ(rutile->numBasisAtoms, 2);
  EXPECT_EQ(rutile->basisAtoms[0].x, 0.0);
}

TEST(BasisAtomsDialog, Screenshot) {
  auto rutile = Rutile();
  TBasisAtomsDialog dialog(rutile.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  // save() returns false when the image cannot be written, so a bad output path fails the test
  // too.
  EXPECT_TRUE(dialog.grab().save(ShotPath("BasisAtoms")));
}
