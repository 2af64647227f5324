// The create-surface dialog loads and writes back its record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "app/TColorButton.h"
#include "tests/common/TestSupport.h"
#include "volumedisplay/TCreate3DSurfaceDialog.h"

// Opacity is kept as a fraction but shown in percent, so 0.6 loads as "60" and a typed 150 comes
// back as 1.5, with no cap at 1. Sampling text that is no number comes back as 0.
TEST(CreateSurfaceDialog, LoadsAndWritesTheRecord) {
  SurfaceCreateParameters record{0.5f, 0.6f, QColor(Qt::blue), true};
  TCreate3DSurfaceDialog dialog(&record);
  EXPECT_EQ(dialog.windowTitle(), "Create Particle Surface");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("sampling")->text(), "0.5");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("opacity")->text(), "60");
  EXPECT_EQ(dialog.findChild<TColorButton*>("color")->color(), QColor(Qt::blue));
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("showPotential")->isHidden());
  dialog.reject();
  EXPECT_TRUE(record.showPotential) << "Cancel leaves the record";
  // The answer has to be queued before the click, which is when the colour is asked for.
  ScriptedMessages().colourAnswers.push_back(QColor(10, 20, 30));
  dialog.findChild<TColorButton*>("color")->click();
  dialog.findChild<QLineEdit*>("opacity")->setText("150");
  dialog.findChild<QLineEdit*>("sampling")->setText("abc");
  dialog.accept();
  EXPECT_FLOAT_EQ(record.samplingStep, 0.0f);
  EXPECT_FLOAT_EQ(record.opacity, 1.5f);
  EXPECT_EQ(record.color, QColor(10, 20, 30));
  // Accepting writes false over the true that the record came with and that reject left alone.
  EXPECT_FALSE(record.showPotential);
}
