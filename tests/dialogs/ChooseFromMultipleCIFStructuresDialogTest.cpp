// The chooser of a two-block CIF file (copper and rock salt): paging with
// "<" and ">", the fields of each structure, and Choose opening independent
// copies while the chooser stays open.

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <vector>

#include "app/CifDump.h"
#include "app/TQuarvelApplication.h"
#include "cif/CifFile.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"
#include "dialogs/TChooseFromMultipleCIFStructuresDialog.h"
#include "dialogs/TCrystalDisplayWidget.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

QString TestDataDir(const char* folder);

namespace {

// Owns the crystals that Open receives. It is global because Open is registered as a plain
// function and can carry no state of its own.
std::vector<std::unique_ptr<TCrystal>> gOpened;

// Takes the crystal over: from here on the list deletes it.
bool Open(TCrystal* crystal) {
  gOpened.emplace_back(crystal);
  return true;
}

// The crystals of the file's data blocks, read as File > Open reads them.
std::vector<std::unique_ptr<TCrystal>> ReadBlocks(const QString& path) {
  // The element table and the dictionary directory are set up before the file is read and crystals
  // are built from it.
  crystaltest::EnsureElementTable();
  InitializeCIFDirectory(QStringLiteral(QUARVEL_CIF_DICT_DIR));
  std::vector<std::unique_ptr<TCrystal>> crystals;
  // Lives only as long as this function, while the crystals are returned, so a crystal must not
  // depend on the file after its construction.
  CifFile file;
  EXPECT_TRUE(ReadCifAgainstDictionaries(file, path, false, 1));
  // Entries 0 and 1 of the block list are passed over; the structures start at 2. For the
  // two-structure file the count must therefore be 4, giving b = 2 and 3, which the test's size
  // check relies on.
  for (int b = 2; b < static_cast<int>(file._datablocks._count); ++b) {
    auto crystal = std::make_unique<TCrystal>(&file, b);
    // The block's name becomes the crystal's name, which the test expects as the title of the
    // "dataBlock" box.
    crystal->SetName(file._datablocks._data[b]._datablockName._text);
    crystals.push_back(std::move(crystal));
  }
  return crystals;
}

// Reports a missing child by name but still returns null, as EXPECT does not stop the test.
template <class W>
W* Child(QWidget& dialog, const char* name) {
  W* w = dialog.findChild<W*>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace

TEST(ChooseFromMultipleCIFStructures, PagesThroughTheBlocksAndOpensCopies) {
  auto crystals = ReadBlocks(TestDataDir("dialogs") + "/copper-and-rock-salt.cif");
  ASSERT_EQ(crystals.size(), 2u);
  // Borrowed pointers: the vector keeps owning the crystals and outlives the chooser, which ends
  // with the inner block.
  TCrystal* array[2] = {crystals[0].get(), crystals[1].get()};
  // Must be in place before the Choose clicks, whose copies are expected to arrive in Open.
  SetCrystalDisplayer(&Open);
  gOpened.clear();
  {
    TChooseFromMultipleCIFStructuresDialog chooser(array, 2);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("CIF File Structures"));
    // Drawn at one size, which it opens at; a smaller screen scrolls the form.
    EXPECT_EQ(chooser.size(), QSize(797, 568));
    EXPECT_EQ(Child<QWidget>(chooser, "scrolledForm")->size(), QSize(797, 568));
    EXPECT_LT(chooser.minimumSizeHint().height(), 400);
    EXPECT_EQ(chooser.pos(), QPoint(140, 200));
    EXPECT_EQ(chooser.parent(), nullptr);
    chooser.show();
    auto* previous = Child<QPushButton>(chooser, "previousStructure");
    auto* next = Child<QPushButton>(chooser, "nextStructure");
    auto* basis = Child<QTableWidget>(chooser, "basisList");
    auto* operators = Child<QTableWidget>(chooser, "symmetryList");
    auto* preview = Child<TCrystalDisplayWidget>(chooser, "crystalDisplay");
    // A push button inside a QDialog is autoDefault unless told otherwise, and Enter in a field
    // would then press one of them. All four are checked for it.
    for (const char* button : {"previousStructure", "nextStructure", "closeWindow", "chooseStructure"}) {
      EXPECT_FALSE(Child<QPushButton>(chooser, button)->autoDefault()) << button;
      EXPECT_FALSE(Child<QPushButton>(chooser, button)->isDefault()) << button;
    }

    // Copper first: "<" off.
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(Child<QGroupBox>(chooser, "dataBlock")->title(), QStringLiteral("copper"));
    EXPECT_EQ(Child<QLineEdit>(chooser, "latticeParameterA")->text(), QStringLiteral("3.6147"));
    // Shown in degrees with two decimals.
    EXPECT_EQ(Child<QLineEdit>(chooser, "alpha")->text(), QStringLiteral("90.00"));
    EXPECT_EQ(Child<QLineEdit>(chooser, "gamma")->text(), QStringLiteral("90.00"));
    ASSERT_EQ(basis->rowCount(), 1);
    EXPECT_EQ(basis->item(0, 0)->text(), QStringLiteral("Cu"));
    EXPECT_EQ(basis->item(0, 1)->text(), QStringLiteral("0.000"));
    EXPECT_EQ(basis->rowHeight(0), 18);
    EXPECT_EQ(basis->columnWidth(0), 22);
    // 48 point operations times the 4 face centrings make 192.
    EXPECT_EQ(operators->rowCount(), 192);  // F m -3 m
    // Spaces are taken out, so the comparison does not hang on how the operator is spaced.
    EXPECT_EQ(operators->item(0, 0)->text().remove(' '), QStringLiteral("x,y,z"));
    // The preview shows the caller's own crystal, not a copy; copies are made only on Choose.
    EXPECT_EQ(preview->Crystal(), array[0]);

    // ">" shows rock salt and swaps the enabled states.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(chooser.CurrentIndex(), 1);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(Child<QGroupBox>(chooser, "dataBlock")->title(), QStringLiteral("rock_salt"));
    EXPECT_EQ(Child<QLineEdit>(chooser, "latticeParameterC")->text(), QStringLiteral("5.6402"));
    ASSERT_EQ(basis->rowCount(), 2);
    EXPECT_EQ(basis->item(1, 0)->text(), QStringLiteral("Cl"));
    EXPECT_EQ(basis->item(1, 1)->text(), QStringLiteral("0.500"));
    EXPECT_EQ(preview->Crystal(), array[1]);
    // Called directly, because a click on the disabled button would never reach the slot; this
    // tests the slot's own check of the range.
    chooser.nextCrystal();  // at the end: nothing
    EXPECT_EQ(chooser.CurrentIndex(), 1);

    QWidget* grabbed = &chooser;
    QDir().mkpath(QStringLiteral("/tmp/s5-shots"));
    // A picture for looking at; whether it was saved is not checked.
    grabbed->grab().save(QStringLiteral("/tmp/s5-shots/chooser-offscreen.png"));

    // Choose twice: two independent copies, the chooser still open.
    auto* choose = Child<QPushButton>(chooser, "chooseStructure");
    QTest::mouseClick(choose, Qt::LeftButton);
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_NE(gOpened[0].get(), gOpened[1].get());
    for (auto& opened : gOpened) {
      // Handing over the chooser's own crystal would have it deleted twice, once by gOpened and
      // once by the vector it came from.
      EXPECT_NE(opened.get(), array[1]);
      // The lattice parameter of rock salt, so the copies are of the structure on show and not of
      // the first one.
      EXPECT_NEAR(opened->a, 5.6402, 1e-9);
      EXPECT_EQ(opened->numBasisAtoms, 2);
    }
    // Moving an atom in one copy must show neither in the other copy nor in the original, which
    // holds only if the atom array itself is copied.
    gOpened[0]->basisAtoms[0].x = 0.25;
    EXPECT_EQ(gOpened[1]->basisAtoms[0].x, 0.0);
    EXPECT_EQ(array[1]->basisAtoms[0].x, 0.0);
    EXPECT_TRUE(chooser.isVisible());

    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(chooser.CurrentIndex(), 0);
    QTest::mouseClick(Child<QPushButton>(chooser, "closeWindow"), Qt::LeftButton);
    EXPECT_FALSE(chooser.isVisible());
    // Closing counts as rejected even after two structures were chosen, so the result does not
    // tell whether anything was opened.
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
  }
  // The opened windows' crystals go with their windows; here with the list.
  gOpened.clear();
  // The displayer is global too; resetting it keeps later tests from filling this list.
  SetCrystalDisplayer(nullptr);
}

TEST(MultipleCIFCrystalWindow, BorderLayoutOfFramedLabels) {
  struct Case {
    // Selects the constructor: the one taking crystals makes five labels, the one taking a
    // commander only two.
    bool withCrystals;
    QStringList labels;
  };
  const Case cases[] = {{false, {"West", "South"}}, {true, {"North", "West", "East 1", "East 2", "South"}}};
  for (const Case& c : cases) {
    // Both arguments are null, so the casts alone pick the overload. The window has no parent here
    // and is deleted by the unique_ptr.
    std::unique_ptr<TMultipleCIFCrystalWindow> window(c.withCrystals ? new TMultipleCIFCrystalWindow(
                                                                            static_cast<TCrystal**>(nullptr))
                                                                      : new TMultipleCIFCrystalWindow(
                                                                            static_cast<TCommander*>(nullptr)));
    QStringList found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
      found << label->text();
      EXPECT_EQ(label->frameStyle(), QFrame::Box | QFrame::Raised);
    }
    // Both lists are sorted because only the set of labels matters, not the order in which
    // findChildren meets them.
    found.sort();
    QStringList expected = c.labels;
    expected.sort();
    EXPECT_EQ(found, expected);
    if (!c.withCrystals) EXPECT_EQ(window->windowTitle(), QStringLiteral("Border Layout"));
  }
}
