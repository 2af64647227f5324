// The question-mark tool's atom dialog: what it shows, what OK writes into
// the record (only after an edit, only changes beyond 0.01), and the runner
// the crystal calls.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>

#include "core/ElementTables.h"
#include "crystal/TCrystalViewHooks.h"
#include "dialogs/CrystalDialogs.h"
#include "dialogs/TAtomInfoDialog.h"
#include "tests/dialogs/PickerDialogsTestSupport.h"

namespace {

// The name must be the object name of a line edit below the dialog: findChild gives null for
// anything else, and the callers dereference the result unchecked.
QLineEdit* Field(QDialog* d, const char* name) { return d->findChild<QLineEdit*>(QLatin1String(name)); }

// Sends key events instead of calling setText, because setText passes by a validator and emits no
// textEdited, so it would not count as typing by the user.
void Retype(QDialog* d, const char* name, const char* text) {
  QLineEdit* field = Field(d, name);
  field->selectAll();
  // keyClicks with an empty text sends no key at all and would leave the selected text standing;
  // Backspace deletes the selection.
  if (*text)
    QTest::keyClicks(field, text);
  else
    QTest::keyClick(field, Qt::Key_Backspace);
}

TAtom Iron(double x) {
  TAtom atom;
  atom.atomicNumber = 26;
  // chemsymb is indexed by atomic number minus one, so 26 takes entry 25, which the first test
  // sees as "Fe".
  atom.symbol = chemsymb[25];
  // 1/3 has no finite decimal form: the field shows 0.3333, about 0.00003 away from the record, so
  // writing the field back would be noticed.
  atom.x = x, atom.y = 0.5, atom.z = 1.0 / 3.0;
  atom.debyeWaller = 0.5;
  atom.occupancy = 1.0;
  atom.SetName("a");
  return atom;
}

}  // namespace

TEST(AtomInfoDialog, ShowsTheRecordInShortForms) {
  TAtom atom = Iron(0.25);
  TAtomInfoDialog d(&atom);
  EXPECT_EQ(d.size(), QSize(331, 168));
  EXPECT_EQ(Field(&d, "symbol")->text(), "Fe");
  EXPECT_EQ(Field(&d, "tag")->text(), "a");
  EXPECT_EQ(Field(&d, "xPos")->text(), "0.25");
  EXPECT_EQ(Field(&d, "yPos")->text(), "0.5");
  EXPECT_EQ(Field(&d, "zPos")->text(), "0.3333");
  EXPECT_EQ(Field(&d, "dw")->text(), "0.5");
  EXPECT_EQ(Field(&d, "occupancy")->text(), "1");
  EXPECT_EQ(Field(&d, "xPos")->font().pointSize(), 11);
  EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("coordinateBox"))->title(), "Fractional Coordinates");
  d.grab().save(ShotPath("atom-info"));

  TAtom untagged = Iron(0.25);
  // A null name stands for no tag and shows as "-"; typing the same dash clears a tag in the next
  // test.
  untagged.SetName(nullptr);
  TAtomInfoDialog plain(&untagged);
  EXPECT_EQ(Field(&plain, "tag")->text(), "-");
}

// Each row types into at most one field, presses OK and lists what the record must then hold. With
// x at 0.25, typing 0.255 is a change of 0.005 and is dropped, while 0.27 is a change of 0.02 and
// is written.
TEST(AtomInfoDialog, OkWritesOnlyEditsBeyondAHundredth) {
  struct {
    const char* name;
    const char* field;
    const char* text;
    double x;
    // The atomic number expected afterwards, not the z coordinate: "cu" gives 29 whatever the case
    // of its letters, while "Xx" and an empty symbol leave 26.
    int z;
    const char* tag;
    // Tells that keys were typed, not that the record changed: retyping 0.25 over 0.25 still
    // counts as an edit.
    bool edited;
  } cases[] = {
      {"OK untouched", nullptr, nullptr, 0.25, 26, "a", false},
      {"x by half a hundredth", "xPos", "0.255", 0.25, 26, "a", true},
      {"x to 0.27", "xPos", "0.27", 0.27, 26, "a", true},
      {"x retyped", "xPos", "0.25", 0.25, 26, "a", true},
      {"x not a number reads 0", "xPos", "abc", 0.0, 26, "a", true},
      {"symbol fe", "symbol", "fe", 0.25, 26, "a", true},
      {"symbol cu", "symbol", "cu", 0.25, 29, "a", true},
      {"symbol of no element", "symbol", "Xx", 0.25, 26, "a", true},
      {"symbol empty", "symbol", "", 0.25, 26, "a", true},
      {"tag dash clears", "tag", "-", 0.25, 26, "", true},
      {"tag empty keeps", "tag", "", 0.25, 26, "a", true},
      {"tag replaced", "tag", "b2", 0.25, 26, "b2", true},
      {"tag of seven characters keeps five", "tag", "abcdefg", 0.25, 26, "abcde", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAtom atom = Iron(0.25);
    TAtomInfoDialog d(&atom);
    d.show();
    // A null field marks the row in which nothing is typed.
    if (c.field) Retype(&d, c.field, c.text);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.isEdited(), c.edited);
    EXPECT_NEAR(atom.x, c.x, 1e-6);
    EXPECT_EQ(atom.atomicNumber, c.z);
    // The symbol has to follow the atomic number: after "cu" it is entry 28, after a refused
    // symbol still entry 25.
    EXPECT_EQ(atom.symbol, chemsymb[c.z - 1]);
    EXPECT_STREQ(atom.name, c.tag);
    // y and z are never typed into, so an edit elsewhere must leave them exactly as they were.
    EXPECT_DOUBLE_EQ(atom.y, 0.5);
    EXPECT_DOUBLE_EQ(atom.z, 1.0 / 3.0);  // "0.3333" shown, not written back
  }
}

TEST(AtomInfoDialog, TagFieldHoldsWhatTheRecordHolds) {
  TAtom atom = Iron(0.25);
  TAtomInfoDialog d(&atom);
  d.show();
  Retype(&d, "tag", "123456789");
  EXPECT_EQ(Field(&d, "tag")->text(), "12345");
  // One place of the name buffer is kept for the terminating zero, so the field takes one
  // character fewer than kNameSize.
  EXPECT_EQ(Field(&d, "tag")->maxLength(), TAtom::kNameSize - 1);
}

TEST(AtomInfoDialog, CancelWritesNothing) {
  TAtom atom = Iron(0.25);
  TAtomInfoDialog d(&atom);
  d.show();
  // Both edits are ones that OK would write, x being moved by 0.5, so the unchanged record below
  // is due to reject alone.
  Retype(&d, "xPos", "0.75");
  Retype(&d, "symbol", "Cu");
  d.reject();
  EXPECT_DOUBLE_EQ(atom.x, 0.25);
  EXPECT_EQ(atom.atomicNumber, 26);
}

TEST(AtomInfoDialog, RunnerTitlesPlacesAndReportsAnEdit) {
  // Registers the runner that RunAtomInfoDialog goes through, so it has to come before the check
  // and the calls below.
  InstallPickerDialogs();
  ASSERT_TRUE(HasAtomInfoDialogRunner());
  struct {
    const char* title;
    const char* box;
  } cases[] = {{"Crystal Atom Info", "Fractional Coordinates"},
               {"Cross Section Atom Info", "Cross Section Coordinates [A]"},
               {"Interface Atom Info", "Interface Coordinates [A]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TAtom atom = Iron(0.25);
    QString title, box;
    QPoint at;
    // Set up before the call below, which does not return until the dialog is closed. Title, box
    // and position are copied out here because the dialog is looked at only while it is up.
    WhenModal([&](QDialog* d) {
      title = d->windowTitle();
      box = d->findChild<QGroupBox*>(QStringLiteral("coordinateBox"))->title();
      at = d->pos();
      Retype(d, "xPos", "0.5");
      d->accept();
    });
    EXPECT_TRUE(RunAtomInfoDialog(nullptr, QString::fromLatin1(c.title), atom, QPoint(70, 90)));
    EXPECT_EQ(title, QString::fromLatin1(c.title));
    EXPECT_EQ(box, QString::fromLatin1(c.box));
    EXPECT_EQ(at, QPoint(70, 90));
    EXPECT_DOUBLE_EQ(atom.x, 0.5);
  }
  // OK without an edit and Cancel after one both report nothing to apply.
  TAtom atom = Iron(0.25);
  WhenModal([](QDialog* d) { d->accept(); });
  EXPECT_FALSE(RunAtomInfoDialog(nullptr, QStringLiteral("Crystal Atom Info"), atom, QPoint()));
  // The typed 0.9 would be written by OK; Cancel must both report false and leave x at 0.25.
  WhenModal([](QDialog* d) {
    Retype(d, "xPos", "0.9");
    d->reject();
  });
  EXPECT_FALSE(RunAtomInfoDialog(nullptr, QStringLiteral("Crystal Atom Info"), atom, QPoint()));
  EXPECT_DOUBLE_EQ(atom.x, 0.25);
}
