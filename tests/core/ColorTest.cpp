// Colour records <-> QColor and the named colours.
#include <gtest/gtest.h>

#include <QColor>

#include "core/Colors.h"

// Takes colour values through a record, a QColor and back, and checks how much of each value
// survives. The float and integer records run from 0 to 65535 and are compared after the round
// trip; TRGBColor runs from 0 to 1 and is checked one way only. The named constants are read
// through ToQColor and compared on the 8-bit scale.
TEST(Colors, RGBColorFRoundTripIsExactOnTheSixteenBitScale) {
  const float values[] = {0, 1, 2, 255, 256, 257, 4095, 12345, 32767, 32768, 40000, 65279, 65534, 65535};
  for (float v : values) {
    SCOPED_TRACE(v);
    // Whole numbers that mostly differ, so swapped channels would show: 12345 gives 12345, 53190
    // and 4115.
    RGBColorF in{v, 65535.0f - v, float(int(v) / 3)};
    QColor q;
    ConvertRGBColorToQColor(&in, &q);
    EXPECT_EQ(q.alphaF(), 1.0f);
    RGBColorF out;
    ConvertQColorToRGBColor(&q, &out);
    EXPECT_EQ(out, in);
    // On the 8-bit scale 65535 is 255 and v/257 rounds.
    EXPECT_EQ(q.red(), qRound(v / 257.0));
  }
}

TEST(Colors, CRGBColorRoundTripMayLoseOneUnit) {
  const uint16_t values[] = {0, 1, 3, 257, 1000, 12345, 32768, 54321, 65534, 65535};
  for (uint16_t v : values) {
    SCOPED_TRACE(v);
    CRGBColor in{v, v, v};
    QColor q;
    ConvertRGBColorToQColor(&in, &q);
    CRGBColor out;
    ConvertQColorToRGBColor(&q, &out);
    // Together the bounds allow v or v - 1. For v = 0 the upper bound alone forces 0, as the
    // component is unsigned.
    EXPECT_LE(out.red, v);
    EXPECT_GE(int(out.red), int(v) - 1);
    EXPECT_EQ(out.green, out.red);
  }
  // Truncation, not rounding: a component just below a whole number stays below.
  QColor half;
  half.setRgbF(0.5f, 0.0f, 1.0f);
  CRGBColor c;
  ConvertQColorToRGBColor(&half, &c);
  // The expected value starts from redF(), not 0.5, because QColor keeps components as 16-bit
  // integers and can return a slightly different number.
  EXPECT_EQ(c.red, uint16_t(half.redF() * 65535.0f));
  EXPECT_EQ(c.blue, 65535);
}

TEST(Colors, TRGBColorRedIsClampedInTheCallersRecord) {
  TRGBColor c{1.3f, 0.25f, 0.5f};
  QColor q;
  // The record is passed by address and red comes back as 1.0 instead of 1.3, so callers must
  // expect it to change.
  ConvertRGBColorToQColor(&c, &q);
  EXPECT_EQ(c.red, 1.0f);
  EXPECT_EQ(c.green, 0.25f);
  EXPECT_EQ(q.red(), 255);
  EXPECT_EQ(q.green(), 64);
  EXPECT_EQ(q.blue(), 128);
  EXPECT_EQ(q.alpha(), 255);
}

TEST(Colors, NamedColours) {
  struct Case {
    const char* name;
    const RGBColorF* colour;
    int r, g, b;  // 8-bit
  } cases[] = {
      {"white", &RGBwhite, 255, 255, 255}, {"black", &RGBblack, 0, 0, 0},       {"red", &RGBred, 255, 0, 0},
      {"green", &RGBgreen, 0, 255, 0},     {"blue", &RGBblue, 0, 0, 255},       {"yellow", &RGByellow, 255, 255, 0},
      {"pink", &RGBpink, 255, 0, 255},     {"cyan", &RGBcyan, 0, 255, 255},     {"orange", &RGBorange, 255, 128, 0},
      {"darkred", &RGBdarkred, 128, 0, 0}, {"moss", &RGBmoss, 128, 128, 0},     {"purple", &RGBpurple, 128, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QColor q = ToQColor(*c.colour);
    EXPECT_EQ(q.red(), c.r);
    EXPECT_EQ(q.green(), c.g);
    EXPECT_EQ(q.blue(), c.b);
    EXPECT_EQ(q.alpha(), 255);
  }
  // 32768 / 257 is about 127.502 and rounds to 128; 32767 would round to 127.
  EXPECT_EQ(RGBorange.green, 32768.0f);
}
