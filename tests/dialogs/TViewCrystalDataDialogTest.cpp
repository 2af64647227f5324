// The crystal data dialog on its working copy: what it shows, what a space
// group locks and sets, the picker's start, lengths mirrored while typing, the
// counts after basis and operator edits, and the cells it refuses. Picks are
// answered by a dialog whose picker is scripted; the real pickers answer through
// dialogs/SpaceGroupPickers.h.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "core/Numerics.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "dialogs/TAtomDialog.h"
#include "dialogs/TAtomTable.h"
#include "dialogs/TSymmopsDialog.h"
#include "dialogs/TViewCrystalDataDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

using namespace celldialogs;

namespace {

constexpr const char* kCellFields[6] = {"aAxis", "bAxis", "cAxis", "alpha", "beta", "gamma"};

// The picker answers from a script and records what it was started with.
class ScriptedPickDialog : public TViewCrystalDataDialog {
 public:
  using TViewCrystalDataDialog::TViewCrystalDataDialog;
  struct Pick {
    int number;
    bool setting;
  };
  std::deque<Pick> picks;  // empty: the picker is cancelled
  struct Start {
    int system, number;
    bool setting;
  };
  std::vector<Start> starts;

  bool getSpcgrpNumber(QPoint, int* number, bool* secondSetting, int crystalSystem) override {
    Start start{crystalSystem, 0, false};
    PickerStart(crystalSystem, *number, *secondSetting, &start.number, &start.setting);
    starts.push_back(start);
    if (picks.empty()) return false;
    const Pick pick = picks.front();
    picks.pop_front();
    *number = pick.number;
    if (PickerHasSetting(crystalSystem)) *secondSetting = pick.setting;
    return true;
  }
};

QLineEdit* Field(QWidget& d, const char* name) {
  auto* field = d.findChild<QLineEdit*>(name);
  EXPECT_NE(field, nullptr) << name;
  return field;
}
QString Label(QWidget& d, const char* name) {
  auto* label = d.findChild<QLabel*>(name);
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}
QComboBox* Chooser(QWidget& d) { return d.findChild<QComboBox*>("spacegroupChooser"); }

// The user picks an item of the chooser.
void Choose(QWidget& d, int index) {
  QComboBox* chooser = Chooser(d);
  chooser->setCurrentIndex(index);
  emit chooser->activated(index);
}

// Which of b, c, alpha, beta, gamma can be edited, as a word of five letters
// (a is always editable): "bc..." lists the free ones, '-' a locked one.
std::string FreeFields(QWidget& d) {
  std::string out;
  const char letters[5] = {'b', 'c', 'A', 'B', 'G'};
  for (int i = 1; i < 6; ++i) out += Field(d, kCellFields[i])->isEnabled() ? letters[i - 1] : '-';
  return out;
}

double Degrees(double radians) { return radians * 180.0 / Pi; }

}  // namespace

TEST(CrystalDataDialog, ShowsTheCrystalOnACopy) {
  auto si = Silicon();
  TViewCrystalDataDialog dialog(si.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Crystal Data");
  EXPECT_EQ(dialog.size(), QSize(460, 346));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  ASSERT_NE(dialog.workingCopy(), nullptr);
  EXPECT_NE(dialog.workingCopy(), si.get());
  EXPECT_EQ(Field(dialog, "aAxis")->text(), "5.4307");
  EXPECT_EQ(Field(dialog, "aAxis")->selectedText(), "5.4307");
  EXPECT_EQ(Field(dialog, "cAxis")->text(), "5.4307");
  for (const char* angle : {"alpha", "beta", "gamma"}) EXPECT_EQ(Field(dialog, angle)->text(), "90.00");
  EXPECT_EQ(Field(dialog, "spacegroupNumber")->text(), "227");
  EXPECT_FALSE(Field(dialog, "spacegroupNumber")->isReadOnly());
  EXPECT_EQ(Chooser(dialog)->currentIndex(), 6);
  EXPECT_EQ(Chooser(dialog)->itemText(0), "Triclinic...");
  EXPECT_EQ(Chooser(dialog)->itemText(1), "Monoclinic...      ");
  EXPECT_EQ(Chooser(dialog)->count(), 7);
  // One basis atom, the 8 atoms of the diamond cell, 4 x 48 operators.
  EXPECT_EQ(Label(dialog, "numBasisAtoms"), "1");
  EXPECT_EQ(Label(dialog, "numUnitCellAtoms"), "8");
  EXPECT_EQ(Label(dialog, "numSymmetryOperators"), "192");
  EXPECT_EQ(FreeFields(dialog), "-----");
  EXPECT_TRUE(Field(dialog, "aAxis")->isEnabled());
  EXPECT_FALSE(dialog.isChanged()) << "filling the fields is no edit";
}

TEST(CrystalDataDialog, AGroupLocksWhatItFixesWhenOpened) {
  struct Case {
    int group;
    bool setting;
    crystaltest::Cell cell;
    const char* free;  // b, c, alpha, beta, gamma
    int system;
  } cases[] = {
      {1, false, {4.1, 5.2, 6.3, 80, 85, 95}, "bcABG", 0},
      {2, false, {4.1, 5.2, 6.3, 80, 85, 95}, "bcABG", 0},
      {3, false, {5, 6, 7, 90, 100, 90}, "bc-BG", 1},
      {14, false, {5, 6, 7, 90, 100, 90}, "bc-BG", 1},  // monoclinic: alpha only
      {62, false, {5, 6, 7, 90, 90, 90}, "bc---", 2},
      {123, false, {4, 4, 5, 90, 90, 90}, "-c---", 3},
      {152, false, {4.9, 4.9, 5.4, 90, 90, 120}, "-c---", 4},
      {166, true, {5.4, 5.4, 5.4, 50, 50, 50}, "--A--", 4},  // rhombohedral axes: alpha only
      {194, false, {3.2, 3.2, 5.2, 90, 90, 120}, "-c---", 5},
      {225, false, {4.05, 4.05, 4.05, 90, 90, 90}, "-----", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    auto crystal = crystaltest::MakeCrystal(c.cell, c.group, {{29, 0, 0, 0}}, c.setting);
    TViewCrystalDataDialog dialog(crystal.get(), nullptr);
    EXPECT_EQ(FreeFields(dialog), c.free);
    EXPECT_EQ(Chooser(dialog)->currentIndex(), c.system);
    EXPECT_EQ(TViewCrystalDataDialog::CrystalSystemOf(c.group), c.system);
  }
  for (int outside : {0, -3, 231, 999}) EXPECT_EQ(TViewCrystalDataDialog::CrystalSystemOf(outside), 0) << outside;
}

TEST(CrystalDataDialog, APickerStartsAtTheCurrentGroupOfItsSystemElseAtItsFirst) {
  struct Case {
    int system, number;
    bool setting;
    int start;
    bool startSetting;
  } cases[] = {
      {6, 227, true, 227, true},    // cubic in range keeps its origin choice
      {2, 227, true, 16, false},    // another system starts at its first group
      {4, 166, true, 166, true},    // rhombohedral axes kept
      {5, 170, true, 170, false},   // the hexagonal picker has no setting box
      {1, 14, true, 14, false},     // nor the monoclinic one
      {1, 2, false, 3, false},      // triclinic groups are not monoclinic
      {0, 2, false, 2, false},      // P-1 is triclinic
      {0, 14, false, 1, false},     // and P2_1/c is not
      {0, 0, false, 1, false},      // a number outside 1 to 230
      {3, 142, false, 142, false},  // last tetragonal group
      {4, 168, false, 143, false},  // first hexagonal group is not trigonal
  };
  for (const Case& c : cases) {
    int start = -1;
    bool setting = !c.startSetting;
    TViewCrystalDataDialog::PickerStart(c.system, c.number, c.setting, &start, &setting);
    EXPECT_EQ(start, c.start) << c.system << " " << c.number;
    EXPECT_EQ(setting, c.startSetting) << c.system << " " << c.number;
  }
}

// What choosing a group does to the fields and the copy, from a general P1 cell
// with alpha typed as 75 degrees.
TEST(CrystalDataDialog, ChoosingAGroupSetsAndLocksTheCell) {
  struct Case {
    const char* what;
    int system, group;
    bool setting;
    const char* b;
    const char* c;
    const char* alpha;
    const char* beta;
    const char* gamma;
    const char* free;
    bool hexagonalAxes;
  } cases[] = {
      {"cubic 225", 6, 225, false, "4.1000", "4.1000", "90.00", "90.00", "90.00", "-----", false},
      {"rhombohedral 166", 4, 166, true, "4.1000", "4.1000", "75", "75.00", "75.00", "--A--", false},
      {"rhombohedral 146", 4, 146, true, "4.1000", "4.1000", "75", "75.00", "75.00", "--A--", false},
      {"trigonal 152 on hexagonal axes", 4, 152, false, "4.1000", "6.3000", "90.00", "90.00", "120.00", "-c---",
       true},
      {"hexagonal 194", 5, 194, false, "4.1000", "6.3000", "90.00", "90.00", "120.00", "-c---", true},
      {"tetragonal 139", 3, 139, false, "4.1000", "6.3000", "90.00", "90.00", "90.00", "-c---", false},
      {"orthorhombic 62", 2, 62, false, "5.2000", "6.3000", "90.00", "90.00", "90.00", "bc---", false},
      {"monoclinic 14", 1, 14, false, "5.2000", "6.3000", "90.00", "85.00", "95.00", "bc-BG", false},
      {"triclinic 2", 0, 2, false, "5.2000", "6.3000", "75", "85.00", "95.00", "bcABG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto crystal = Triclinic();
    ScriptedPickDialog dialog(crystal.get(), nullptr);
    Type(Field(dialog, "alpha"), "75");
    dialog.picks = {{c.group, c.setting}};
    Choose(dialog, c.system);
    EXPECT_EQ(Field(dialog, "aAxis")->text(), "4.1000");
    EXPECT_EQ(Field(dialog, "bAxis")->text(), c.b);
    EXPECT_EQ(Field(dialog, "cAxis")->text(), c.c);
    EXPECT_EQ(Field(dialog, "alpha")->text(), c.alpha);
    EXPECT_EQ(Field(dialog, "beta")->text(), c.beta);
    EXPECT_EQ(Field(dialog, "gamma")->text(), c.gamma);
    EXPECT_EQ(FreeFields(dialog), c.free);
    EXPECT_EQ(Field(dialog, "spacegroupNumber")->text(), QString::number(c.group));
    EXPECT_EQ(Chooser(dialog)->currentIndex(), c.system);
    TCrystal* copy = dialog.workingCopy();
    EXPECT_EQ(copy->spaceGroup, c.group);
    EXPECT_EQ(copy->secondSetting, c.setting);
    EXPECT_EQ(bool(copy->hexagonalAxes), c.hexagonalAxes);
    EXPECT_EQ(Label(dialog, "numSymmetryOperators"), QString::number(copy->numSymops));
    EXPECT_EQ(Label(dialog, "numUnitCellAtoms"), QString::number(copy->numAtoms));
    EXPECT_TRUE(dialog.isChanged());
    // The window's crystal is never touched.
    EXPECT_EQ(crystal->spaceGroup, 1);
    EXPECT_NEAR(crystal->b, 5.2, 1e-12);
    // OK stores the cell as shown.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NEAR(copy->b, Field(dialog, "bAxis")->text().toDouble(), 1e-6);
    EXPECT_NEAR(Degrees(copy->gamma), Field(dialog, "gamma")->text().toDouble(), 1e-4);
  }
}

TEST(CrystalDataDialog, TheHexagonalAxesFlagStaysWhenACubicGroupFollows) {
  auto crystal = Triclinic();
  ScriptedPickDialog dialog(crystal.get(), nullptr);
  dialog.picks = {{152, false}, {221, false}};
  Choose(dialog, 4);
  ASSERT_TRUE(dialog.workingCopy()->hexagonalAxes);
  Choose(dialog, 6);
  EXPECT_EQ(dialog.workingCopy()->spaceGroup, 221);
  EXPECT_TRUE(dialog.workingCopy()->hexagonalAxes);
  EXPECT_EQ(Field(dialog, "gamma")->text(), "90.00");
}

TEST(CrystalDataDialog, ACancelledPickerPutsTheChooserBackAndChangesNothing) {
  auto si = Silicon();
  ScriptedPickDialog dialog(si.get(), nullptr);
  Choose(dialog, 2);  // orthorhombic, cancelled
  ASSERT_EQ(dialog.starts.size(), 1u);
  EXPECT_EQ(dialog.starts[0].system, 2);
  EXPECT_EQ(dialog.starts[0].number, 16);
  EXPECT_EQ(Chooser(dialog)->currentIndex(), 6);
  EXPECT_EQ(dialog.workingCopy()->spaceGroup, 227);
  EXPECT_EQ(FreeFields(dialog), "-----");
  EXPECT_FALSE(dialog.isChanged());
}

// The real picker of the build: until it is there it answers Cancel, and the
// dialog must behave as for any cancelled pick. A picker that does open is
// cancelled by the test.
TEST(CrystalDataDialog, TheProgramsPickerCancelledLeavesTheGroup) {
  auto si = Silicon();
  TViewCrystalDataDialog dialog(si.get(), nullptr);
  WhenModal<QDialog>(&dialog, [](QDialog* picker) { picker->reject(); }, 200);
  Choose(dialog, 5);
  EXPECT_EQ(Chooser(dialog)->currentIndex(), 6);
  EXPECT_EQ(dialog.workingCopy()->spaceGroup, 227);
  EXPECT_FALSE(dialog.isChanged());
}

TEST(CrystalDataDialog, LengthsFollowTheTypedOneAsTheGroupTiesThem) {
  struct Case {
    int group;
    bool setting;
    const char* field;
    const char* a;
    const char* b;
    const char* c;
  } cases[] = {
      {225, false, "aAxis", "5.5", "5.5", "5.5"},
      {166, true, "aAxis", "5.5", "5.5", "5.5"},
      {123, false, "aAxis", "5.5", "5.5", "4.0000"},
      {62, false, "aAxis", "5.5", "4.0000", "4.0000"},
      {123, false, "cAxis", "4.0000", "4.0000", "5.5"},  // c is free in a tetragonal cell
      {1, false, "bAxis", "4.0000", "5.5", "4.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << " " << c.field);
    auto crystal = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, c.group, {{29, 0, 0, 0}}, c.setting);
    TViewCrystalDataDialog dialog(crystal.get(), nullptr);
    QLineEdit* field = Field(dialog, c.field);
    ASSERT_TRUE(field->isEnabled());
    Type(field, "5.5");
    EXPECT_EQ(Field(dialog, "aAxis")->text(), c.a);
    EXPECT_EQ(Field(dialog, "bAxis")->text(), c.b);
    EXPECT_EQ(Field(dialog, "cAxis")->text(), c.c);
    EXPECT_TRUE(dialog.isChanged());
  }
}

TEST(CrystalDataDialog, OkStoresTheCellInFullWhereNothingWasTyped) {
  // Values with more places than the fields show survive an OK that changed
  // something else.
  auto crystal = crystaltest::MakeCrystal({5.123456, 6.234567, 7.345678, 90, 101.23456, 90}, 14, {{29, 0, 0, 0}});
  TViewCrystalDataDialog dialog(crystal.get(), nullptr);
  Type(Field(dialog, "gamma"), "91.5");
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  TCrystal* copy = dialog.workingCopy();
  EXPECT_DOUBLE_EQ(copy->a, 5.123456);
  EXPECT_DOUBLE_EQ(copy->c, 7.345678);
  EXPECT_NEAR(Degrees(copy->beta), 101.23456, 1e-9);
  EXPECT_NEAR(Degrees(copy->gamma), 91.5, 1e-5);
  EXPECT_NEAR(Degrees(copy->alpha), 90, 1e-9);
}

TEST(CrystalDataDialog, OkRefusesEdgesOfZeroOrLessAndAnglesThatCloseNoCell) {
  struct Case {
    const char* what;
    const char* field[3];
    const char* text[3];
    bool taken;
  } cases[] = {
      {"a of 0", {"aAxis"}, {"0"}, false},
      {"b negative", {"bAxis"}, {"-2"}, false},
      {"empty c reads as 0", {"cAxis"}, {""}, false},
      // Three angles of 120 degrees lay a, b and c in one plane: V^2 = 0.
      {"120, 120, 120", {"alpha", "beta", "gamma"}, {"120", "120", "120"}, false},
      {"angle sum over 360", {"alpha", "beta", "gamma"}, {"150", "150", "100"}, false},
      {"gamma of 0", {"gamma"}, {"0"}, false},
      {"gamma of 180", {"gamma"}, {"180"}, false},
      {"a rhombohedron of 100 degrees", {"alpha", "beta", "gamma"}, {"100", "100", "100"}, true},
      {"a general cell", {"aAxis", "alpha", "gamma"}, {"3.5", "70", "110"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages().clear();
    auto crystal = Triclinic();
    TViewCrystalDataDialog dialog(crystal.get(), nullptr);
    for (int i = 0; i < 3 && c.field[i]; ++i) {
      QLineEdit* field = Field(dialog, c.field[i]);
      field->setText(c.text[i]);  // the validator lets "-" and "" through while typing
    }
    const double a = dialog.workingCopy()->a, alpha = dialog.workingCopy()->alpha;
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken);
    EXPECT_EQ(ScriptedMessages().messages().size(), c.taken ? 0u : 1u);
    if (!c.taken) {
      EXPECT_TRUE(ScriptedMessages().messages().front().startsWith("The unit cell is not valid"));
      EXPECT_EQ(dialog.workingCopy()->a, a) << "a refused cell leaves the copy alone";
      EXPECT_EQ(dialog.workingCopy()->alpha, alpha);
    }
  }
}

TEST(CrystalDataDialog, ABasisEditSizesTheCellByTheOperators) {
  // Copper in Fm-3m: one basis atom, 192 operators. "+" copies the atom, which
  // becomes gold at (1/2, 1/2, 1/2): the rock-salt arrangement, 4 + 4 atoms.
  auto copper = crystaltest::MakeCrystal({3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  ScriptedPickDialog dialog(copper.get(), nullptr);
  WhenModal<TBasisAtomsDialog>(&dialog, [](TBasisAtomsDialog* basis) {
    basis->addAtom();
    basis->table()->item(1, 0)->setText("Au");
    basis->table()->item(1, 2)->setText("0.5");
    basis->table()->item(1, 3)->setText("0.5");
    basis->table()->item(1, 4)->setText("0.5");
    basis->accept();
  });
  dialog.findChild<QPushButton*>("basisButton")->click();
  TCrystal* copy = dialog.workingCopy();
  EXPECT_EQ(copy->numBasisAtoms, 2);
  EXPECT_EQ(copy->cellAtomCapacity, copy->CellCapacityFor(2));
  EXPECT_EQ(copy->cellAtomCapacity, 2 * 192);
  EXPECT_EQ(copy->numAtoms, 8);
  EXPECT_EQ(Label(dialog, "numBasisAtoms"), "2");
  EXPECT_EQ(Label(dialog, "numUnitCellAtoms"), QString::number(copy->numAtoms));
  EXPECT_TRUE(dialog.isChanged());
  EXPECT_EQ(copper->numBasisAtoms, 1) << "the window's crystal waits for OK";
}

TEST(CrystalDataDialog, TheCellArrayOfALargeBasisHasOneSlotPerAtomAndOperator) {
  for (int operators : {1, 2}) {
    SCOPED_TRACE(operators);
    auto crystal = crystaltest::MakeCrystal({40, 40, 40, 90, 90, 90}, 1, {{6, 0.01, 0.01, 0.01}});
    std::vector<TAtom> atoms(1500);
    for (int i = 0; i < 1500; ++i) {
      atoms[size_t(i)] = crystal->basisAtoms[0];
      atoms[size_t(i)].x = 0.01 + 0.6 * (i % 15) / 15.0;
      atoms[size_t(i)].y = 0.01 + 0.6 * ((i / 15) % 10) / 10.0;
      atoms[size_t(i)].z = 0.01 + 0.6 * (i / 150) / 10.0;
    }
    crystal->SetBasisAtoms(atoms.data(), 1500);
    if (operators == 2) {
      std::strcpy(crystal->symopTexts[1], "-x,-y,-z");
      crystal->numSymops = 2;
      crystal->DecodeSymopTexts();
    }
    ScriptedPickDialog dialog(crystal.get(), nullptr);
    WhenModal<TBasisAtomsDialog>(&dialog, [](TBasisAtomsDialog* basis) {
      basis->table()->item(0, 2)->setText("0.0200");
      basis->accept();
    });
    dialog.findChild<QPushButton*>("basisButton")->click();
    EXPECT_EQ(dialog.workingCopy()->cellAtomCapacity, 1500 * operators);
    EXPECT_EQ(dialog.workingCopy()->numAtoms, 1500 * operators);
  }
}

// Adding an operator makes the group P1 at once; Cancel keeps the operators
// but not the group, and the dialog shows and counts that change.
TEST(CrystalDataDialog, AnOperatorAddedThenCancelledMakesTheCopyP1) {
  auto si = Silicon();
  TViewCrystalDataDialog dialog(si.get(), nullptr);
  WhenModal<TSymmopsDialog>(&dialog, [](TSymmopsDialog* symmops) {
    QTest::mouseClick(symmops->findChild<QPushButton*>("addSymmop"), Qt::LeftButton);
    symmops->reject();
  });
  dialog.findChild<QPushButton*>("symmopButton")->click();
  EXPECT_EQ(dialog.workingCopy()->spaceGroup, 1);
  EXPECT_EQ(dialog.workingCopy()->numSymops, 192);
  EXPECT_EQ(Field(dialog, "spacegroupNumber")->text(), "1");
  EXPECT_EQ(FreeFields(dialog), "bcABG");
  EXPECT_TRUE(dialog.isChanged());
  EXPECT_EQ(si->spaceGroup, 227);
}

TEST(CrystalDataDialog, AnOperatorDeletedOnOkMakesTheCopyP1AndFreesTheCell) {
  auto si = Silicon();
  TViewCrystalDataDialog dialog(si.get(), nullptr);
  WhenModal<TSymmopsDialog>(&dialog, [](TSymmopsDialog* symmops) {
    symmops->table()->setCurrentCell(191, 0);
    symmops->deleteSymmop();
    symmops->accept();
  });
  dialog.findChild<QPushButton*>("symmopButton")->click();
  TCrystal* copy = dialog.workingCopy();
  EXPECT_EQ(copy->spaceGroup, 1);
  EXPECT_EQ(copy->numSymops, 191);
  EXPECT_EQ(Label(dialog, "numSymmetryOperators"), "191");
  EXPECT_EQ(Field(dialog, "spacegroupNumber")->text(), "1");
  EXPECT_EQ(Chooser(dialog)->currentIndex(), 0);
  EXPECT_EQ(FreeFields(dialog), "bcABG");
  EXPECT_EQ(copy->cellAtomCapacity, 191);
  EXPECT_EQ(Label(dialog, "numUnitCellAtoms"), QString::number(copy->numAtoms));
  EXPECT_TRUE(dialog.isChanged());
  EXPECT_EQ(si->numSymops, 192);
}

TEST(CrystalDataDialog, TheAtomsDialogShowsTheCopysCellAndChangesNothing) {
  auto si = Silicon();
  TViewCrystalDataDialog dialog(si.get(), nullptr);
  int rows = -1;
  WhenModal<TAtomDialog>(&dialog, [&rows](TAtomDialog* atoms) {
    rows = atoms->table()->rowCount();
    atoms->table()->item(0, 2)->setText("0.3000");
    atoms->findChild<QPushButton*>("dismiss")->click();
  });
  dialog.findChild<QPushButton*>("atomButton")->click();
  EXPECT_EQ(rows, 8);
  EXPECT_FALSE(dialog.isChanged());
}

TEST(CrystalDataDialog, Screenshot) {
  auto si = Silicon();
  TViewCrystalDataDialog dialog(si.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  EXPECT_TRUE(dialog.grab().save(ShotPath("CrystalData")));
}

// "Spacegroup #" takes a typed number: Return there applies the group and keeps
// the dialog open; OK takes a number typed but not yet applied; a number that
// is no group is refused with a message and the dialog stays.
TEST(CrystalDataDialog, ATypedSpaceGroupIsTakenAndReturnDoesNotCloseTheDialog) {
  auto crystal = Triclinic();
  TViewCrystalDataDialog dialog(crystal.get(), nullptr);
  dialog.show();
  QLineEdit* number = Field(dialog, "spacegroupNumber");
  Type(number, "225");
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible()) << "Return in the number field pressed OK";
  EXPECT_EQ(dialog.result(), 0);
  TCrystal* copy = dialog.workingCopy();
  EXPECT_EQ(copy->spaceGroup, 225);
  EXPECT_EQ(Chooser(dialog)->currentIndex(), 6);
  EXPECT_EQ(Field(dialog, "bAxis")->text(), "4.1000");
  EXPECT_EQ(Field(dialog, "cAxis")->text(), "4.1000");
  for (const char* angle : {"alpha", "beta", "gamma"}) EXPECT_EQ(Field(dialog, angle)->text(), "90.00");
  EXPECT_EQ(FreeFields(dialog), "-----");
  EXPECT_TRUE(dialog.isChanged());
  EXPECT_EQ(crystal->spaceGroup, 1);

  ScriptedMessages().clear();
  Type(number, "0");
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages().front().contains("1 to 230"));
  EXPECT_EQ(number->text(), "225");
  EXPECT_EQ(copy->spaceGroup, 225);

  // Typed, then OK without Return: the whole cell follows the new group.
  ScriptedMessages().clear();
  Type(number, "194");
  dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(copy->spaceGroup, 194);
  EXPECT_NEAR(copy->b, copy->a, 1e-12);
  EXPECT_NEAR(Degrees(copy->gamma), 120.0, 1e-4);
  EXPECT_TRUE(copy->hexagonalAxes);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// Rutile's basis (Ti 2a, O 4f at x = 0.3053; Baur, Acta Cryst. 9 (1956) 515)
// in P 1, to be given its group by what is typed into "Spacegroup #".
std::unique_ptr<TCrystal> RutileBasisInP1() {
  return crystaltest::MakeCrystal({4.5937, 4.5937, 2.9587, 90, 90, 90}, 1, {{22, 0, 0, 0}, {8, 0.3053, 0.3053, 0}});
}

// What "Spacegroup #" takes: a number or a symbol of the table (blanks and case
// free, a setting the table makes); anything else is refused with a message and
// changes nothing, and the dialog stays open. Typed key by key, taken by OK.
TEST(CrystalDataDialog, ATypedSymbolOrNumberNamesItsGroupAndAnythingElseIsRefused) {
  struct Case {
    const char* typed;
    int group;  // 0: refused
    bool setting;
    int cellAtoms;
  } cases[] = {
      {"P 42/m n m", 136, false, 6},   // rutile's group; a number validator made it 42
      {"136", 136, false, 6},
      {"p42/mnm", 136, false, 6},      // blanks and case do not count
      {"P 4_2/m n m", 136, false, 6},  // as files write it
      {"P 42/m n q", 0, false, 0},     // no symbol of the table
      {"Q 9", 0, false, 0},
      {"231", 0, false, 0},
      {"P 21/n", 0, false, 0},         // a setting the table does not generate
      {"P 4/n m m :2", 129, true, 0},  // origin choice 2
      {"P 4/n m m :H", 0, false, 0},   // no such setting of 129
      {"R -3 m :R", 166, true, 0},     // rhombohedral axes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedMessages().clear();
    auto crystal = RutileBasisInP1();
    TViewCrystalDataDialog dialog(crystal.get(), nullptr);
    ASSERT_TRUE(ShowActive(&dialog));
    QLineEdit* number = Field(dialog, "spacegroupNumber");
    Type(number, c.typed);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    TCrystal* copy = dialog.workingCopy();
    if (c.group == 0) {
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
      EXPECT_TRUE(ScriptedMessages().messages().front().contains(QString::fromLatin1(c.typed).trimmed()));
      EXPECT_EQ(copy->spaceGroup, 1);
      EXPECT_EQ(copy->numAtoms, 2);
      EXPECT_EQ(number->text(), "1");
      EXPECT_FALSE(dialog.isChanged());
      dialog.reject();
      continue;
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    EXPECT_EQ(copy->spaceGroup, c.group);
    EXPECT_EQ(bool(copy->secondSetting), c.setting);
    EXPECT_EQ(number->text(), QString::number(c.group));
    if (c.cellAtoms) {
      EXPECT_EQ(copy->numAtoms, c.cellAtoms);
    }
    EXPECT_TRUE(dialog.isChanged());
    EXPECT_EQ(crystal->spaceGroup, 1);  // the window's crystal waits for the caller
  }
}

TEST(CrystalDataDialog, TheSpaceGroupFieldShowsATypedSymbolWhole) {
  auto crystal = RutileBasisInP1();
  TViewCrystalDataDialog dialog(crystal.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  QLineEdit* number = Field(dialog, "spacegroupNumber");
  Type(number, "P 42/m n m");
  const int need = number->fontMetrics().horizontalAdvance(number->text());
  EXPECT_GE(number->width(), need + 6) << "the symbol is cut in the field";
}

// Groups 1 and 2 are triclinic, not monoclinic.
TEST(CrystalDataDialog, TriclinicGroupsShowAsTriclinic) {
  for (int group : {1, 2}) {
    auto crystal = crystaltest::MakeCrystal({4.1, 5.2, 6.3, 80, 85, 95}, group, {{29, 0.1, 0.2, 0.3}});
    TViewCrystalDataDialog dialog(crystal.get(), nullptr);
    EXPECT_EQ(Chooser(dialog)->currentText(), "Triclinic...") << group;
  }
  auto crystal = crystaltest::MakeCrystal({5, 6, 7, 90, 100, 90}, 14, {{29, 0.1, 0.2, 0.3}});
  TViewCrystalDataDialog dialog(crystal.get(), nullptr);
  EXPECT_EQ(Chooser(dialog)->currentText(), "Monoclinic...      ");
}
