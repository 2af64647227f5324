// The randomise dialog: pair rows written and read back, the element lists,
// Add/Modify/Delete, what OK stores and Cancel does not, and the pair distances
// reaching the randomiser (rock salt keeps its C-O distances).

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <cmath>
#include <limits>

#include "core/Random.h"
#include "crystal/RandomizeData.h"
#include "crystal/TSelectionVolume.h"
#include "dialogs/TRandomizeDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

RandomizeOptions Defaults() { return {0.5, 10, 1.25, true, false, true, {}}; }

// Rock salt with C on the cation and O on the anion sites, a = 5.0 A: every
// C-O distance is 2.5 A.
std::unique_ptr<TCrystal> RockSaltCO() { return MakeCrystal({5.0, 5.0, 5.0, 90, 90, 90}, 225, {{6, 0, 0, 0}, {8, 0.5, 0.5, 0.5}}); }

template <class W>
W* Child(QWidget& dialog, const char* name) {
  W* w = dialog.findChild<W*>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QListWidgetItem* ItemNamed(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

void ClickItem(QListWidget* list, const QString& text) {
  QListWidgetItem* item = ItemNamed(list, text);
  ASSERT_NE(item, nullptr) << text.toStdString();
  const QRect r = list->visualItemRect(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Eight atoms of rock salt's pattern, 2.5 A apart, in the middle of a 20 A
// P1 box: no atom lies on a face, so the drawn atoms are the basis.
std::unique_ptr<TCrystal> CarbonOxygenCube() {
  std::vector<Site> sites;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        sites.push_back({(i + j + k) % 2 ? 8 : 6, 0.5 + (2.5 * i - 1.25) / 20, 0.5 + (2.5 * j - 1.25) / 20,
                         0.5 + (2.5 * k - 1.25) / 20});
  return MakeCrystal({20, 20, 20, 90, 90, 90}, 1, sites);
}

// The shortest distance between atoms of elements za and zb of the basis;
// with `periodic` the copies in the neighbouring cells count too.
double Shortest(TCrystal& crystal, int za, int zb, bool periodic) {
  double best = std::numeric_limits<double>::max();
  const int reach = periodic ? 1 : 0;
  for (long i = 0; i < crystal.numBasisAtoms; ++i)
    for (long j = 0; j < crystal.numBasisAtoms; ++j) {
      const TAtom &p = crystal.basisAtoms[i], &q = crystal.basisAtoms[j];
      if (p.atomicNumber != za || q.atomicNumber != zb) continue;
      for (int u = -reach; u <= reach; ++u)
        for (int v = -reach; v <= reach; ++v)
          for (int w = -reach; w <= reach; ++w) {
            TVector d(p.x - q.x + u, p.y - q.y + v, p.z - q.z + w, 0);
            crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(d);
            best = std::min(best, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
          }
    }
  return best;
}

class Everywhere : public TSelectionVolume {
 public:
  bool IsInside(FPoint3D&, bool) override { return true; }
  const TVolume* BoundingVolume() const override { return nullptr; }
};

}  // namespace

TEST(RandomizePairRows, WrittenAndReadBack) {
  EXPECT_EQ(FormatPairRow("C", "O", 2.0), QStringLiteral("C  - O  : 2.000"));
  EXPECT_EQ(FormatPairRow("Cu", "Fe", 1.25), QStringLiteral("Cu - Fe : 1.250"));
  struct Case {
    QString row;
    bool reads;
    const char *first, *second;
    double distance;
  };
  const Case cases[] = {
      {"C  - O  : 2.000", true, "C", "O", 2.0},
      {"Cu - Fe : 1.500000", true, "Cu", "Fe", 1.5},  // as rows from the options are written
      {"Si - Si : 2.35", true, "Si", "Si", 2.35},
      {"C - O : abc", false, "", "", 0},
      {"C O 2.0", false, "", "", 0},
      {"", false, "", "", 0},
      {QString(20, QLatin1Char('X')) + " - O : 1.0", false, "", "", 0},  // a symbol beyond 15 characters
      {"C - O : 1.0" + QString(300, QLatin1Char(' ')), false, "", "", 0},  // beyond 256 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.left(40).toStdString());
    AtomPairDistance pair;
    ASSERT_EQ(ParsePairRow(c.row, &pair), c.reads);
    if (!c.reads) continue;
    EXPECT_EQ(pair.first, QLatin1String(c.first));
    EXPECT_EQ(pair.second, QLatin1String(c.second));
    EXPECT_NEAR(pair.distance, c.distance, 1e-6);
  }
}

TEST(RandomizeDialog, OpensOnTheOptionsWithOneRowPerElement) {
  // Two copper types (different Debye-Waller factors) and oxygen.
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0, 0.3}, {29, 0.5, 0.5, 0, 0.9}, {8, 0.5, 0, 0.5}});
  ASSERT_GE(crystal->atomTypeCount, 2);
  RandomizeOptions options = {0.25, 7, 1.5, false, false, false, {{"Cu", "O", 1.75}}};
  TRandomizeDialog dialog(crystal.get(), &options, nullptr);
  EXPECT_EQ(dialog.objectName(), QStringLiteral("TRandomizeDialog"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Randomize Atoms"));
  EXPECT_EQ(dialog.size(), QSize(503, 453));
  auto* first = Child<QListWidget>(dialog, "firstAtom");
  auto* second = Child<QListWidget>(dialog, "secondAtom");
  ASSERT_EQ(first->count(), 2);
  EXPECT_EQ(first->item(0)->text(), QStringLiteral("Cu"));
  EXPECT_EQ(first->item(1)->text(), QStringLiteral("O"));
  EXPECT_EQ(second->count(), 2);
  EXPECT_EQ(Child<QLineEdit>(dialog, "maxDisplacementAmplitude")->text(), QStringLiteral("0.25"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "maxAttempts")->text(), QStringLiteral("7"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "commonDistance")->text(), QStringLiteral("1.5"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "distance")->text(), QStringLiteral("1.5"));
  EXPECT_TRUE(Child<QRadioButton>(dialog, "useSpecifiedDistances")->isChecked());
  auto* outside = Child<QRadioButton>(dialog, "randomizeOutsideSelection");
  EXPECT_TRUE(outside->isChecked());
  EXPECT_FALSE(outside->isEnabled());  // no selection
  EXPECT_FALSE(Child<QRadioButton>(dialog, "randomizeInsideSelection")->isEnabled());
  auto* rows = Child<QListWidget>(dialog, "bondList");
  ASSERT_EQ(rows->count(), 1);
  EXPECT_EQ(rows->item(0)->text(), QStringLiteral("Cu - O : 1.750000"));
  for (const char* button : {"addBond", "deleteBond", "modifyBond"})
    EXPECT_FALSE(Child<QPushButton>(dialog, button)->isEnabled()) << button;
}

// On a low screen (640 x 400 logical pixels at scale 2) the body scrolls and
// the dialog shrinks; its texts stay whole and OK stays in view.
TEST(RandomizeDialog, FitsALowScreenWithItsTextsWhole) {
  auto crystal = RockSaltCO();
  RandomizeOptions options = Defaults();
  TRandomizeDialog dialog(crystal.get(), &options, nullptr);
  const int low = 300;
  EXPECT_LE(dialog.minimumSizeHint().height(), low);
  dialog.resize(dialog.width(), low);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_EQ(dialog.height(), low);
  auto* body = Child<QScrollArea>(dialog, "scrollArea");
  EXPECT_TRUE(body->verticalScrollBar()->isVisible());
  EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
    EXPECT_LE(label->minimumSizeHint().height(), label->height()) << label->text().toStdString();
  }
  for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
  // Nothing of the body hides under the scroll bar.
  EXPECT_LE(body->widget()->width() + body->verticalScrollBar()->width(), body->width());
  QPushButton* ok = Child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(dialog.rect().contains(QRect(ok->mapTo(&dialog, QPoint(0, 0)), ok->size())));

  // The form's own size has room for the whole body.
  TRandomizeDialog roomy(crystal.get(), &options, nullptr);
  roomy.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roomy));
  EXPECT_EQ(roomy.size(), QSize(503, 453));
  EXPECT_EQ(Child<QScrollArea>(roomy, "scrollArea")->verticalScrollBar()->maximum(), 0);
}

TEST(RandomizeDialog, AddModifyDeleteAndOK) {
  auto crystal = RockSaltCO();
  RandomizeOptions options = Defaults();
  options.selectionAvailable = true;
  TRandomizeDialog dialog(crystal.get(), &options, nullptr);
  dialog.show();
  auto* first = Child<QListWidget>(dialog, "firstAtom");
  auto* second = Child<QListWidget>(dialog, "secondAtom");
  auto* rows = Child<QListWidget>(dialog, "bondList");
  auto* distance = Child<QLineEdit>(dialog, "distance");
  auto* add = Child<QPushButton>(dialog, "addBond");
  ClickItem(first, "C");
  EXPECT_FALSE(add->isEnabled());
  ClickItem(second, "O");
  ASSERT_TRUE(add->isEnabled());
  distance->clear();  // an empty distance is 2.0
  QTest::mouseClick(add, Qt::LeftButton);
  distance->setText("1.8");
  QTest::mouseClick(add, Qt::LeftButton);  // the same pair again: no duplicate check
  ASSERT_EQ(rows->count(), 2);
  EXPECT_EQ(rows->item(0)->text(), QStringLiteral("C  - O  : 2.000"));
  EXPECT_EQ(rows->item(1)->text(), QStringLiteral("C  - O  : 1.800"));

  // Clicking a row shows its distance and selects its elements.
  ClickItem(rows, "C  - O  : 2.000");
  EXPECT_EQ(distance->text(), QStringLiteral("2.000"));
  EXPECT_EQ(first->currentItem()->text(), QStringLiteral("C"));
  EXPECT_EQ(second->currentItem()->text(), QStringLiteral("O"));
  ASSERT_TRUE(Child<QPushButton>(dialog, "modifyBond")->isEnabled());
  ClickItem(second, "C");
  distance->setText("2.2");
  QTest::mouseClick(Child<QPushButton>(dialog, "modifyBond"), Qt::LeftButton);
  EXPECT_EQ(rows->item(0)->text(), QStringLiteral("C  - C  : 2.200"));
  ClickItem(rows, "C  - O  : 1.800");
  QTest::mouseClick(Child<QPushButton>(dialog, "deleteBond"), Qt::LeftButton);
  ASSERT_EQ(rows->count(), 1);

  Child<QRadioButton>(dialog, "useSpecifiedDistances")->setChecked(true);
  Child<QRadioButton>(dialog, "randomizeOutsideSelection")->setChecked(true);
  Child<QLineEdit>(dialog, "maxAttempts")->setText("25");
  Child<QLineEdit>(dialog, "maxDisplacementAmplitude")->setText("0.3");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(options.useCommonDistance);
  EXPECT_FALSE(options.randomizeInsideSelection);
  EXPECT_EQ(options.maxAttempts, 25);
  EXPECT_DOUBLE_EQ(options.maxDisplacementAmplitude, 0.3);
  ASSERT_EQ(options.pairDistances.size(), 1);
  EXPECT_EQ(options.pairDistances[0].first, QStringLiteral("C"));
  EXPECT_EQ(options.pairDistances[0].second, QStringLiteral("C"));
  EXPECT_NEAR(options.pairDistances[0].distance, 2.2, 1e-6);
}

TEST(RandomizeDialog, WhatOKStoresForOddInput) {
  struct Case {
    const char* attempts;
    bool specified;  // useSpecifiedDistances checked with no pair row
    int storedAttempts;
  };
  const Case cases[] = {{"12", false, 12}, {"abc", true, 0}, {"99999999999", false, 0}, {"-3", true, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attempts);
    RandomizeOptions options = Defaults();
    TRandomizeDialog dialog(nullptr, &options, nullptr);
    Child<QLineEdit>(dialog, "maxAttempts")->setText(c.attempts);
    Child<QLineEdit>(dialog, "commonDistance")->setText("x");
    if (c.specified) Child<QRadioButton>(dialog, "useSpecifiedDistances")->setChecked(true);
    dialog.accept();
    EXPECT_EQ(options.maxAttempts, c.storedAttempts);
    EXPECT_TRUE(options.useCommonDistance);  // no pair listed: the common distance
    EXPECT_EQ(options.commonMinimumDistance, 0.0);
  }
}

TEST(RandomizeDialog, CancelWritesNothing) {
  RandomizeOptions options = Defaults();
  TRandomizeDialog dialog(nullptr, &options, nullptr);
  Child<QLineEdit>(dialog, "maxAttempts")->setText("99");
  Child<QRadioButton>(dialog, "useSpecifiedDistances")->setChecked(true);
  dialog.reject();
  EXPECT_EQ(options.maxAttempts, 10);
  EXPECT_TRUE(options.useCommonDistance);
}

// The command's road: a copy of the process-wide options, and after OK the
// pairs in the randomiser's record; the process-wide list stays empty.
TEST(RandomizeDialog, RunFillsTheRandomizerRecord) {
  auto crystal = RockSaltCO();
  const RandomizeOptions saved = gRandomizeOptions;
  const RandomizeData savedData = gRandomizeData;
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TRandomizeDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("randomizeInsideSelection")->isEnabled());
    auto* rows = dialog->findChild<QListWidget*>("bondList");
    rows->addItem(FormatPairRow("C", "O", 2.0));
    rows->addItem(FormatPairRow("Xx", "O", 3.0));  // no such element: left out
    dialog->findChild<QRadioButton*>("useSpecifiedDistances")->setChecked(true);
    dialog->findChild<QLineEdit*>("maxAttempts")->setText("40");
    dialog->accept();
  });
  ASSERT_TRUE(RunRandomizeDialog(crystal.get(), true, nullptr));
  EXPECT_EQ(gRandomizeOptions.maxAttempts, 40);
  EXPECT_FALSE(gRandomizeOptions.useCommonDistance);
  EXPECT_TRUE(gRandomizeOptions.pairDistances.isEmpty());
  EXPECT_EQ(gRandomizeData.maxAttempts, 40);
  EXPECT_FALSE(gRandomizeData.useCommonDistance);
  ASSERT_EQ(gRandomizeData.pairDistances.size(), 1u);
  EXPECT_EQ(gRandomizeData.pairDistances[0].first, 6);
  EXPECT_EQ(gRandomizeData.pairDistances[0].second, 8);
  EXPECT_FLOAT_EQ(gRandomizeData.pairDistances[0].distance, 2.0f);
  EXPECT_FLOAT_EQ(gRandomizeData.DistanceBetween(8, 6), 2.0f);
  EXPECT_FLOAT_EQ(gRandomizeData.DistanceBetween(6, 6), 0.0f);  // not listed: no distance

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(RunRandomizeDialog(crystal.get(), false, nullptr));
  EXPECT_EQ(gRandomizeData.maxAttempts, 40);
  gRandomizeOptions = saved;
  gRandomizeData = savedData;
}

// Rock salt C/O, a = 5.0 A, moves of 0.5 A: two neighbours can come as close
// as 1.5 A. A C-O pair distance keeps them apart, over the cell's faces in the
// whole-crystal form and between the atoms of a selection in the other; the
// same seed without the pair rule brings a pair under 2.0 A.
TEST(RandomizeWithPairDistances, RockSaltKeepsItsCarbonOxygenDistance) {
  struct Case {
    double pair;
    bool wholeCrystal;
  };
  const Case cases[] = {{2.0, true}, {2.2, true}, {2.0, false}, {2.2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pair << (c.wholeCrystal ? " whole crystal" : " selection"));
    RandomizeOptions options = {0.5, 50, 1.25, false, false, true, {{"C", "O", c.pair}}};
    RandomizeData data;
    FillRandomizeData(options, data);
    Everywhere all;
    auto run = [&](const RandomizeData& d) {
      Random::setSeedForTesting(20261214);
      auto crystal = c.wholeCrystal ? RockSaltCO() : CarbonOxygenCube();
      RandomizeData copy = d;
      if (c.wholeCrystal) crystal->RandomizeAtoms(copy, false);
      else crystal->RandomizeAtomsInVolume(copy, &all);
      return Shortest(*crystal, 6, 8, c.wholeCrystal);
    };
    ScriptedMessages().clear();
    const double shortest = run(data);
    EXPECT_TRUE(ScriptedMessages().log.isEmpty()) << ScriptedMessages().log.toStdString();
    EXPECT_GE(shortest, c.pair - 1e-5);
    EXPECT_LT(shortest, 2.5);  // the atoms did move

    data.pairDistances.clear();
    EXPECT_LT(run(data), 2.0);
  }
}
