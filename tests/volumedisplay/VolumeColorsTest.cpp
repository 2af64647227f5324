// Colour tables, the look-up table and its curve, and the colour strips.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "tests/common/TestSupport.h"
#include "volumedisplay/VolumeDisplayWidgets.h"
#include "volumedisplay/VolumeTextures.h"

namespace {
// Checks the 256-entry colour tables, the brightness and contrast look-up table with its drawn
// curve, and the widgets that show them. A table entry packs alpha, red, green and blue into one
// unsigned int, and the tests unpack it with Split to compare channels. Table functions are tested
// on their values alone; widgets are rendered into a QImage whose pixels are then sampled, and
// mouse input comes through QTest. The colour dialog is answered from the shared ScriptedMessages
// queue, so answers have to be queued before the click that uses them.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Alpha sits in the top byte and blue in the lowest: 0xff00ff00 becomes (0, 255, 0, 255). The
// shift by 24 needs no mask because the value is unsigned and nothing lies above alpha.
Rgba Split(unsigned int c) { return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)}; }
// GoogleTest picks this operator up when a comparison fails, so the message shows the four
// channels rather than raw bytes.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// HSV to RGB by the textbook sector formula, independent of Qt.
Rgba HueToRgb(double h) {
  // A hue of 1 gives 6, which wraps to 0, so the last table entry comes back to red instead of
  // falling into a seventh sector.
  const double h6 = std::fmod(h * 6.0, 6.0);
  const int sector = int(h6);
  const double f = h6 - sector;
  double r = 0, g = 0, b = 0;
  // In each sector one channel is full, one is zero and one ramps by f. Neighbouring sectors agree
  // at their border, so a hue that rounds to just below 1/3 gives almost the same green as one
  // that lands on it.
  switch (sector) {
    case 0: r = 1, g = f, b = 0; break;
    case 1: r = 1 - f, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = f; break;
    case 3: r = 0, g = 1 - f, b = 1; break;
    case 4: r = f, g = 0, b = 1; break;
    default: r = 1, g = 0, b = 1 - f; break;
  }
  // Truncates rather than rounds, which is why the comparison with the table allows a difference
  // of 1.
  return {int(r * 255), int(g * 255), int(b * 255), 255};
}
}  // namespace

TEST(VolumeColorTables, GreyAndBlackRedYellowWhite) {
  const QList<unsigned int> grey = GreyColorTable();
  ASSERT_EQ(grey.size(), 256);
  for (int i : {0, 1, 128, 255}) EXPECT_EQ(Split(grey[i]), (Rgba{i, i, i, 255}));

  const QList<unsigned int> fire = BlackRedYellowWhiteColorTable();
  ASSERT_EQ(fire.size(), 256);
  struct Case {
    int i;
    Rgba c;
  };
  // The indices sit on the joins of three ramps. Entry 42 is halfway up the red ramp that ends at
  // 84: 255 * 42 / 84 = 127.5, expected as 127. Entries 84 and 85, 169 and 170, and 254 and 255
  // form pairs of equal colour.
  const Case cases[] = {{0, {0, 0, 0, 255}},       {42, {127, 0, 0, 255}},      {84, {255, 0, 0, 255}},
                        {85, {255, 0, 0, 255}},    {169, {255, 255, 0, 255}},   {170, {255, 255, 0, 255}},
                        {254, {255, 255, 255, 255}}, {255, {255, 255, 255, 255}}};
  for (const Case& c : cases) EXPECT_EQ(Split(fire[c.i]), c.c) << c.i;
}

TEST(VolumeColorTables, HuesRunRoundTheCircle) {
  const QList<unsigned int> hues = HueColorTable();
  ASSERT_EQ(hues.size(), 256);
  EXPECT_EQ(Split(hues[0]), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Split(hues[85]), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Split(hues[170]), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(Split(hues[255]), (Rgba{255, 0, 0, 255}));
  // 17 divides 255, so the loop visits 16 entries including both ends and the pure green and blue
  // at 85 and 170.
  for (int i = 0; i < 256; i += 17) {
    const Rgba expected = HueToRgb(i / 255.0), got = Split(hues[i]);
    EXPECT_NEAR(got.r, expected.r, 1) << i;
    EXPECT_NEAR(got.g, expected.g, 1) << i;
    EXPECT_NEAR(got.b, expected.b, 1) << i;
  }
}

TEST(VolumeColorTables, TransparentEnds) {
  for (int table : {1, 2, 3}) {
    // The two bounds are inclusive: entries 1 to 254 stay opaque, and just the two outside them
    // become transparent.
    const QList<unsigned int> t = ColorTable(table, 1, 254);
    EXPECT_EQ(t[0] >> 24, 0u);
    EXPECT_EQ(t[255] >> 24, 0u);
    for (int i = 1; i < 255; ++i) ASSERT_EQ(t[i] >> 24, 255u) << table << " " << i;
    // The colours themselves stay.
    EXPECT_EQ(t[200] & 0xffffffu, ColorTable(table)[200] & 0xffffffu);
  }
}

TEST(VolumeLookupTable, BrightnessAndContrast) {
  const TLookupTable identity = LookupTable(0.5, 1.0);
  const TLookupTable inverted = LookupTable(0.5, -1.0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(identity[i], i);
    ASSERT_EQ(inverted[i], 255 - i);
  }
  // The neutral settings are brightness 0.5 and contrast 1, so the ready-made identity table and
  // the computed one can stand for each other.
  EXPECT_EQ(IdentityLookupTable(), identity);
  // Contrast slider at 100 with brightness 50: a step between 127 and 128.
  const TLookupTable step = LookupTable(0.5, ContrastFromSlider(100, 1.0));
  EXPECT_EQ(step[0], 0);
  EXPECT_EQ(step[127], 0);
  EXPECT_EQ(step[128], 255);
  EXPECT_EQ(step[255], 255);
  // Contrast slider at 0: everything takes the strip's last entry.
  EXPECT_EQ(ContrastFromSlider(0, 1.0), 0.0);
  for (int v : LookupTable(0.3, 0.0)) ASSERT_EQ(v, 255);
  // Brightness shifts: B 0.6, C 1 adds 0.2 255 = 51 (rounded half away).
  const TLookupTable brighter = LookupTable(0.6, 1.0);
  EXPECT_EQ(brighter[0], 51);
  // 204 + 51 is exactly 255, the highest index that reaches white without being limited.
  EXPECT_EQ(brighter[204], 255);
  EXPECT_EQ(brighter[100], 151);
}

TEST(VolumeLookupTable, InversionOutlivesSliderMoves) {
  // The expected values fit s / (100 - s + 0.001): slider 50 gives 50 / 50.001, and slider 100
  // gives 100 / 0.001 = 100000, so the top of the slider stays finite. The second argument
  // supplies the sign, which is how an inverted table stays inverted when the slider moves.
  EXPECT_NEAR(ContrastFromSlider(50, 1.0), 50.0 / 50.001, 1e-12);
  EXPECT_LT(ContrastFromSlider(30, -1.0), 0.0);
  EXPECT_GT(ContrastFromSlider(30, 0.5), 0.0);
  EXPECT_NEAR(ContrastFromSlider(100, 1.0), 100000.0, 1e-3);
}

TEST(VolumeLookupTable, OutputTableTakesStripColoursAndTableAlpha) {
  QList<unsigned int> strip;
  // Red equals the index and blue its complement, so an output colour tells which strip entry it
  // came from.
  for (int i = 0; i < 256; ++i) strip.append(0xff000000u | (unsigned(i) << 16) | unsigned(255 - i));
  const QList<unsigned int> alpha = ColorTable(1, 1, 254);
  // Colour is fetched through the look-up table, but alpha is taken at the output position. For
  // entry 10 the inverted table points at strip[245], giving (245, 0, 10), while the alpha is that
  // of alpha[10].
  const QList<unsigned int> out = ApplyLookupTable(strip, LookupTable(0.5, -1.0), alpha);
  ASSERT_EQ(out.size(), 256);
  EXPECT_EQ(Split(out[0]), (Rgba{255, 0, 0, 0}));  // strip[255], transparent
  EXPECT_EQ(Split(out[10]), (Rgba{245, 0, 10, 255}));
  EXPECT_EQ(Split(out[255]), (Rgba{0, 0, 255, 0}));
  // Rotating the strip changes colours, not opacity.
  QList<unsigned int> rotated = strip.mid(7) + strip.mid(0, 7);
  const QList<unsigned int> out2 = ApplyLookupTable(rotated, IdentityLookupTable(), alpha);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out2[i] >> 24, alpha[i] >> 24);
  EXPECT_EQ(out2[0] & 0xffffffu, strip[7] & 0xffffffu);
}

TEST(VolumeLookupCurve, EndsInTheUnitSquare) {
  struct Case {
    float c, b;
    QPointF start, end;
  };
  // The curve is clipped to the unit square. With contrast 2 and brightness 0.5 it is y = 2 (x -
  // 0.5) + 0.5, which meets y = 0 at x = 0.25 and y = 1 at x = 0.75. With contrast 1 and
  // brightness 1 it touches the square only in a corner, so both ends coincide.
  const Case cases[] = {
      {1.0f, 0.5f, {0, 0}, {1, 1}},    // reset: the diagonal
      {0.0f, 0.3f, {0, 0.3}, {1, 0.3}},  // flat at the brightness
      {1.0f, 1.0f, {0, 1}, {0, 1}},    // shrinks to the top-left
      {1.0f, 0.0f, {1, 0}, {1, 0}},    // and to the bottom-right
      {-1.0f, 0.5f, {0, 1}, {1, 0}},   // inverted
      {2.0f, 0.5f, {0.25, 0}, {0.75, 1}},
  };
  for (const Case& c : cases) {
    // The order here is contrast, then brightness, the reverse of LookupTable. Both are plain
    // numbers, so a swap would compile.
    const TLUTCurve k = LUTCurve(c.c, c.b);
    EXPECT_NEAR(k.start.x(), c.start.x(), 1e-6) << c.c << " " << c.b;
    EXPECT_NEAR(k.start.y(), c.start.y(), 1e-6) << c.c << " " << c.b;
    EXPECT_NEAR(k.end.x(), c.end.x(), 1e-6) << c.c << " " << c.b;
    EXPECT_NEAR(k.end.y(), c.end.y(), 1e-6) << c.c << " " << c.b;
  }
}

TEST(VolumeLUTDisplay, CurveInPixelsAndSlots) {
  TLUTDisplay lut;
  lut.resize(131, 131);  // W = H = 128
  // Pixel rows grow downwards, so the curve's (0, 0) lands at the bottom left (0, 128) and its (1,
  // 1) at the top right (128, 0).
  EXPECT_EQ(lut.curveLine(), QLine(0, 128, 128, 0));
  lut.setContrastValue(0);
  // Slider 25 means brightness 0.25, drawn at row 128 * (1 - 0.25) = 96.
  lut.setBrightnessValue(25);
  EXPECT_EQ(lut.curveLine(), QLine(0, 96, 128, 96));
  lut.invertContrast();  // still flat
  EXPECT_EQ(lut.curveLine(), QLine(0, 96, 128, 96));
  // The reset has to come first: the contrast is 0 here, and changing the sign of 0 would show
  // nothing.
  lut.resetLUT();
  lut.invertContrast();
  EXPECT_EQ(lut.curveLine(), QLine(0, 0, 128, 128));
  lut.invertContrast();
  EXPECT_EQ(lut.curveLine(), QLine(0, 128, 128, 0));
  // Mouse presses and drags record positions only.
  lut.show();
  QTest::mousePress(&lut, Qt::LeftButton, {}, QPoint(20, 30));
  QTest::mouseMove(&lut, QPoint(60, 70));
  EXPECT_EQ(lut.pressMouse, QPoint(20, 30));
  EXPECT_FLOAT_EQ(lut.contrast, 1.0f);
  EXPECT_FLOAT_EQ(lut.brightness, 0.5f);
}

TEST(VolumeLUTDisplay, PaintsCurveAndBars) {
  TLUTDisplay lut;
  lut.resize(131, 131);
  QImage picture(131, 131, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  lut.render(&picture);
  // Red on the diagonal's middle, blue on the tallest bar.
  const QColor mid = picture.pixelColor(64, 64);
  EXPECT_GT(mid.red(), 200);
  EXPECT_LT(mid.green(), 80);
  // 31 * 129 / 34 truncates to 117, so column 118 is sampled. The diagonal passes that column near
  // the top, far above row 100, so the curve cannot be mistaken for the bar.
  const int x31 = (31 * 129) / 34 + 1;
  const QColor bar = picture.pixelColor(x31, 100);
  EXPECT_GT(bar.blue(), 200);
  EXPECT_LT(bar.red(), 80);
}

TEST(VolumeColorStrips, ShiftAndRotation) {
  // The shift is drag * colours / strip length: 1 * 256 / 128 = 2. A drag over the full length is
  // one whole turn, and a strip of length 0 gives 0 instead of a division by zero.
  EXPECT_EQ(StripShift(128, 256, 128), 256);
  EXPECT_EQ(StripShift(1, 256, 128), 2);
  EXPECT_EQ(StripShift(-3, 256, 128), -6);
  EXPECT_EQ(StripShift(0, 256, 128), 0);
  EXPECT_EQ(StripShift(5, 256, 0), 0);
  QList<int> index{0, 1, 2, 3};
  RotateIndexMap(index, 4, 4);
  EXPECT_EQ(index, (QList<int>{0, 1, 2, 3}));  // a full turn
  // Position i takes the old entry at i + shift, wrapped to the size. With -1, position 0 takes
  // the old entry 3; the following 9 wraps to 1 and undoes it.
  RotateIndexMap(index, -1, 4);
  EXPECT_EQ(index, (QList<int>{3, 0, 1, 2}));
  RotateIndexMap(index, 9, 4);
  EXPECT_EQ(index, (QList<int>{0, 1, 2, 3}));
}

TEST(VolumeColorStrips, BandsOfAHorizontalStrip) {
  TColorTableFrame frame;
  frame.resize(100, 16);
  QList<unsigned int> table{0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
  frame.setColorTable(&table);
  const QList<QRect> bands = frame.bandRects();
  ASSERT_EQ(bands.size(), 4);
  // QRect built from two points includes both corners, so band 0 covers columns 0 to 25, and band
  // 3 ends at 100, one past the widget's last column.
  EXPECT_EQ(bands[0], QRect(QPoint(0, 0), QPoint(25, 15)));
  EXPECT_EQ(bands[3], QRect(QPoint(75, 0), QPoint(100, 15)));
  QImage picture(100, 16, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  // DrawChildren alone leaves out the window background, so the picture's own fill remains
  // wherever the strip paints nothing.
  frame.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(picture.pixelColor(10, 8), QColor(255, 0, 0));
  EXPECT_EQ(picture.pixelColor(60, 8), QColor(0, 0, 255));
  EXPECT_EQ(picture.pixelColor(90, 8), QColor(255, 255, 255));
}

TEST(VolumeColorStrips, VerticalStripHasTheLastEntryOnTop) {
  TColorTableFrame frame;
  frame.resize(16, 100);
  QList<unsigned int> table{0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0x00ffffffu};
  frame.setColorTable(&table);
  QImage picture(16, 100, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  frame.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(picture.pixelColor(8, 10), QColor(255, 255, 255));  // alpha ignored
  EXPECT_EQ(picture.pixelColor(8, 90), QColor(255, 0, 0));
}

TEST(VolumeColorStrips, WithoutTableNothingIsPainted) {
  TColorTableFrame frame;
  frame.resize(20, 20);
  QImage picture(20, 20, QImage::Format_ARGB32);
  picture.fill(QColor(1, 2, 3));
  frame.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(picture.pixelColor(x, y), QColor(1, 2, 3));
}

TEST(VolumeColorStrips, DraggingRotatesOnlyARotatableStrip) {
  QList<unsigned int> table = GreyColorTable();
  TColorTableFrame frame;
  frame.resize(20, 128);  // vertical: a drag of dy moves 2 dy colours
  frame.setColorTable(&table);
  frame.show();
  QSignalSpy changed(&frame, &TColorTableFrame::colorTableEntriesChanged);
  QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(10, 50));
  QTest::mouseMove(&frame, QPoint(10, 53));
  QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(10, 53));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(frame.shownColors(), table);

  frame.rotatable = true;
  QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(10, 50));
  QTest::mouseMove(&frame, QPoint(10, 53));
  QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(10, 53));
  // One press, move and release gives a single signal. The drag of 3 pixels turns the strip by 3 *
  // 256 / 128 = 6 colours, so position 0 shows table[6], and position 250 wraps round to table[0].
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(frame.shownColors()[0], table[6]);
  EXPECT_EQ(frame.shownColors()[250], table[0]);
  EXPECT_EQ(table, GreyColorTable());  // the source stays
  frame.setColorTable(&table);           // and undoes the turn
  EXPECT_EQ(frame.shownColors(), table);
}

TEST(VolumeColorButton, PicksThroughTheColourDialog) {
  TColorPushButton button;
  button.setColor(QColor(10, 20, 30));
  // Only one answer is queued, so the first click consumes it and the second finds none, which
  // counts as a cancelled dialog.
  ScriptedMessages().colourAnswers.push_back(QColor(200, 100, 50));
  button.doClicked();
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 1u);
  EXPECT_EQ(ScriptedMessages().colourStarts[0], QColor(10, 20, 30));
  EXPECT_EQ(button.color, QColor(200, 100, 50));
  button.doClicked();  // cancelled: the colour stays
  EXPECT_EQ(button.color, QColor(200, 100, 50));
  button.resize(30, 30);
  QImage picture(30, 30, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  button.render(&picture);
  EXPECT_EQ(picture.pixelColor(15, 15), QColor(200, 100, 50));
}

TEST(VolumeLUTDisplay, OlderTwinDrawsWithThePaintersPenAndInertSetters) {
  TLookupDisplayWidget lookup;
  lookup.resize(65, 65);  // W = H = 64 over the whole widget
  // Both values differ from the defaults of 1 and 0.5, so a setter that had an effect would be
  // noticed.
  lookup.setContrastValue(0);
  lookup.setBrightnessValue(100);
  EXPECT_FLOAT_EQ(lookup.contrast, 1.0f);
  EXPECT_FLOAT_EQ(lookup.brightness, 0.5f);
  QImage picture(65, 65, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter p(&picture);
    p.setPen(QPen(Qt::green, 1));
    lookup.draw(p);
  }
  EXPECT_EQ(picture.pixelColor(0, 30), QColor(Qt::green));   // the frame's left side
  EXPECT_EQ(picture.pixelColor(20, 44), QColor(Qt::green));  // the diagonal
  // At column 40 the diagonal runs through row 64 - 40 = 24, so row 10 lies clear of it and keeps
  // the fill.
  EXPECT_EQ(picture.pixelColor(40, 10), QColor(Qt::white));
}
