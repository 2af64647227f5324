// The bounding-volume dialog on aluminium (a = 4.05 A): it proposes 1.2 along
// each axis, factor and length follow each other to within 0.001, and a factor
// of 0 or less is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "dialogs/TChangeBoundingVolumeDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/ViewDialogsTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

using viewdialogs::Field;
using viewdialogs::Retype;

// Space group 225 is cubic, so 4.05 is the length along each axis and the expected lengths in the
// tests below can be worked out from that one number.
std::unique_ptr<TCrystal> Aluminium() {
  return crystaltest::MakeCrystal({4.05, 4.05, 4.05, 90, 90, 90}, 225, {{13, 0, 0, 0}});
}

// An orthorhombic cell to tell the axes apart.
std::unique_ptr<TCrystal> Orthorhombic() {
  // Scaled by 1.2 the three lengths become 4.86, 6 and 12, so a dialog that mixed up two axes
  // would show a wrong text. Group 1 puts no constraint on the cell lengths.
  return crystaltest::MakeCrystal({4.05, 5.0, 10.0, 90, 90, 90}, 1, {{13, 0, 0, 0}});
}

TEST(ChangeBoundingVolumeDialog, ProposesOnePointTwoAlongEachAxis) {
  auto crystal = Orthorhombic();
  // The array starts at 1 while the fields show 1.2, so the proposal does not come from the
  // caller's numbers.
  float factors[3] = {1, 1, 1};
  TChangeBoundingVolumeDialog d(crystal.get(), factors, nullptr);
  EXPECT_EQ(d.windowTitle(), "Change the Bounding Volume");
  EXPECT_EQ(d.minimumSize(), QSize(453, 196));
  EXPECT_EQ(d.maximumSize(), QSize(453, 196));
  EXPECT_EQ(Field(d, "valueA")->text(), "4.86");
  EXPECT_EQ(Field(d, "valueB")->text(), "6");
  EXPECT_EQ(Field(d, "valueC")->text(), "12");
  for (const char* name : {"scalingA", "scalingB", "scalingC"}) EXPECT_EQ(Field(d, name)->text(), "1.2");
  EXPECT_EQ(Field(d, "valueA")->selectedText(), "4.86");
  // collectInput takes no argument and yet fills factors: the dialog writes through the pointer it
  // was constructed with, so the array has to stay alive until this call is done.
  d.collectInput();
  for (float f : factors) EXPECT_FLOAT_EQ(f, 1.2f);
}

TEST(ChangeBoundingVolumeDialog, FactorAndLengthFollowEachOther) {
  struct Case {
    const char* field;
    QString typed;
    const char* partner;
    QString expected;
  };
  const Case cases[] = {
      {"valueA", "8.1", "scalingA", "2"},           // 8.1 / 4.05
      {"scalingA", "0.5", "valueA", "2.025"},       // 0.5 * 4.05
      {"scalingB", "", "valueB", "0"},              // cleared: no number
      {"valueC", "abc", "scalingC", "0"},
      // 1.2002 * 4.05 = 4.86081: within 0.001 of the shown 4.86, left alone.
      {"scalingA", "1.2002", "valueA", "4.86"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + (" " + c.typed).toStdString());
    // Each case gets a new crystal and dialog, because a length typed in one case would otherwise
    // change the starting texts of the next.
    auto crystal = Aluminium();
    float factors[3] = {1, 1, 1};
    TChangeBoundingVolumeDialog d(crystal.get(), factors, nullptr);
    Retype(Field(d, c.field), c.typed);
    EXPECT_EQ(Field(d, c.partner)->text(), c.expected);
  }
}

TEST(ChangeBoundingVolumeDialog, AFactorOfZeroOrLessIsRefused) {
  // The field typed into, its text, and the factor field that mends it.
  const char* cases[][3] = {
      {"scalingA", "0", "scalingA"}, {"scalingB", "", "scalingB"}, {"valueC", "0", "scalingC"}, {"valueA", "-4.05", "scalingA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c[0]) + " " + c[1]);
    // The message recorder is shared by the cases; without clearing it the second case would find
    // two messages where one is expected.
    ScriptedMessages().clear();
    auto crystal = Aluminium();
    float factors[3] = {1, 1, 1};
    TChangeBoundingVolumeDialog d(crystal.get(), factors, nullptr);
    // isVisible() would be false for a dialog that was never shown, so it has to be shown before
    // the refusal can be told from a closing.
    d.show();
    Retype(Field(d, c[0]), c[1]);
    d.accept();
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
    EXPECT_EQ(ScriptedMessages().messages(),
              std::vector<QString>{"The scale factors of the unit cell must be greater than 0."});
    // A good factor in the same dialog is enough to get past the refusal. For a length typed as 0
    // or -4.05 (factor -1) the factor field is the one corrected.
    Retype(Field(d, c[2]), "1.5");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    d.collectInput();
    // The array began at 1, so a value above 1 proves that collectInput wrote it: 1.5 on the
    // corrected axis, the proposed 1.2 on the others.
    for (float f : factors) EXPECT_GT(f, 1.0f);
  }
}

TEST(ChangeBoundingVolumeDialog, Picture) {
  auto crystal = Aluminium();
  float factors[3] = {1, 1, 1};
  TChangeBoundingVolumeDialog d(crystal.get(), factors, nullptr);
  d.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(d.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("TChangeBoundingVolumeDialog.png")));
}

}  // namespace
