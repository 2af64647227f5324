// The colour swatch button: red until its owner loads a colour, a chooser that
// starts at the swatch, modified(QColor) only for a chosen colour, one
// conversion to QColor and back for model colours, and a painted face that is
// the swatch inside a black frame.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "app/TColorButton.h"
#include "core/Colors.h"
#include "tests/common/TestSupport.h"

namespace {

TEST(ColorButton, IsRedUntilAColourIsLoaded) {
  TColorButton plain(nullptr);
  EXPECT_EQ(plain.color(), QColor(255, 0, 0));
  EXPECT_EQ(plain.rgbColor(), RGBColorF({65535, 0, 0}));
  TColorButton fromModel(RGBColorF{0, 65535, 0}, nullptr);
  EXPECT_EQ(fromModel.color(), QColor(0, 255, 0));
  TColorButton fromQt(QColor(10, 20, 30), nullptr);
  EXPECT_EQ(fromQt.color(), QColor(10, 20, 30));
}

TEST(ColorButton, OnlyAChosenColourIsSent) {
  TColorButton button(nullptr);
  button.setColor(QColor(0, 0, 255));
  std::vector<QColor> sent;
  QObject::connect(&button, &TColorButton::modified, [&sent](QColor c) { sent.push_back(c); });

  // Cancelled: no answer scripted.
  button.click();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(button.color(), QColor(0, 0, 255));
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 1u);
  EXPECT_EQ(ScriptedMessages().colourStarts[0], QColor(0, 0, 255)) << "the chooser starts at the swatch";

  ScriptedMessages().colourAnswers = {QColor(12, 34, 56)};
  button.click();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], QColor(12, 34, 56));
  EXPECT_EQ(button.color(), QColor(12, 34, 56));
}

TEST(ColorButton, AModelColourPassesOneConversionEachWay) {
  // Each channel / 65535 into the QColor, then * 65535 rounded to the nearest.
  struct Case {
    RGBColorF in, out;
  };
  const Case cases[] = {
      {{0, 32767.5f, 65535}, {0, 32768, 65535}},
      {{1000.4f, 2000.6f, 12345}, {1000, 2001, 12345}},
      {{65535, 65535, 65535}, {65535, 65535, 65535}},
  };
  for (const Case& c : cases) {
    TColorButton button(nullptr);
    button.setColor(c.in);
    EXPECT_EQ(button.rgbColor(), c.out) << c.in.red << " " << c.in.green << " " << c.in.blue;
  }
}

TEST(ColorButton, TheFaceIsTheSwatchInABlackFrame) {
  for (const QColor colour : {QColor(30, 90, 200), QColor(0, 0, 0)}) {
    TColorButton button(nullptr);
    button.resize(40, 22);
    button.setColor(colour);
    const QImage face = button.grab().toImage();
    ASSERT_EQ(face.size(), QSize(40, 22));
    EXPECT_EQ(QColor(face.pixel(20, 11)), colour);
    EXPECT_EQ(QColor(face.pixel(1, 1)), colour) << "the swatch covers the button's own look";
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 21), QPoint(39, 21), QPoint(20, 0), QPoint(39, 11),
                           QPoint(20, 21)})
      EXPECT_EQ(QColor(face.pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
  }
}

}  // namespace
