#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Painter.h"
#include "imagewindow/Plotting.h"
#include "tests/imagewindow/PlotRecorder.h"

using plottest::RecordingDevice;

namespace {

// An 800 x 600 surface with the graph window's viewport: the middle 80 %.
void Frame(float xmin, float xmax, float ymin, float ymax, short w = 800, short h = 600) {
  SetDisplayLimits(w, h);
  physor(0.1f, 0.1f);
  area2d(0.8f, 0.8f);
  set_world(xmin, xmax, ymin, ymax);
  set_mapping();
}

std::vector<std::string> Strings(const RecordingDevice& d) {
  std::vector<std::string> out;
  for (const auto& t : d.engine.texts) out.push_back(t.text.toStdString());
  return out;
}

// Vertical lines starting at the x axis row, drawn upward: the x ticks.
std::vector<plottest::DrawnLine> XTicks(const RecordingDevice& d, int axisRow) {
  std::vector<plottest::DrawnLine> ticks;
  for (const auto& l : d.engine.lines)
    if (l.line.x1() == l.line.x2() && l.line.y1() == axisRow && l.line.y2() < axisRow) ticks.push_back(l);
  return ticks;
}

}  // namespace

TEST(GraphWindowProperties, DefaultsOfOneCurve) {
  GraphWindowProperties p;
  EXPECT_TRUE(p.drawGrid);
  EXPECT_EQ(p.drawMode, 1);
  EXPECT_EQ(p.lineColor, (RGBColorF{0, 0, 35980}));
  EXPECT_EQ(p.markerShape, 0);
  EXPECT_EQ(p.markerSize, 4);
  EXPECT_TRUE(p.filledMarkers);
  EXPECT_EQ(p.labelInterval, 0);
  EXPECT_EQ(p.lineWidth, 1);
  // The style dialog edits the same record.
  TGraphCurveStyle& same = p;
  same.markerSize = 7;
  EXPECT_EQ(p.markerSize, 7);
}

TEST(PlotMapping, ConversionsOfTheViewport) {
  Frame(0, 1, 0, 1);
  // 0.1 * 799 = 79.9 and 0.9 * 799 = 719.1 round to 80 and 719.
  EXPECT_EQ(x_abs_pdc(0.0f), 80);
  EXPECT_EQ(x_abs_pdc(1.0f), 719);
  // y grows downward and the flip subtracts from H: NDC 0 is row 600, NDC 1 row 1.
  EXPECT_EQ(y_ndc_pdc(0.0f), 600);
  EXPECT_EQ(y_ndc_pdc(1.0f), 1);
  EXPECT_EQ(y_abs_pdc(0.0f), 540);  // 600 - inear(59.9)
  EXPECT_EQ(y_abs_pdc(1.0f), 61);   // 600 - inear(539.1)
  EXPECT_FLOAT_EQ(x_wrld_ndc(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(x_pdc_ndc(799), 1.0f);

  // Pixels back to NDC have no flip: with H = 501, 0.25 -> row 376 -> 0.752.
  SetDisplayLimits(800, 501);
  EXPECT_EQ(y_ndc_pdc(0.25f), 376);
  EXPECT_FLOAT_EQ(y_pdc_ndc(y_ndc_pdc(0.25f)), 0.752f);
}

TEST(PlotMapping, WorldWithoutExtentMapsToTheMiddle) {
  Frame(0, 1, 0, 0);  // a constant curve at 0 before any widening
  EXPECT_TRUE(std::isfinite(y_wrld_ndc(0.0f)));
  EXPECT_FLOAT_EQ(y_wrld_ndc(5.0f), 0.5f);
  EXPECT_FLOAT_EQ(x_wrld_ndc(1.0f), 0.9f);
}

TEST(PlotTicks, UnitRangeEveryTickLabelled) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  EXPECT_EQ(ticks_x(p, 0, 1, false), 11);
  const std::vector<std::string> expected = {"0",     " 0.10", " 0.20", " 0.30", " 0.40", " 0.50",
                                             " 0.60", " 0.70", " 0.80", " 0.90", " 1.00"};
  EXPECT_EQ(Strings(d), expected);
  // Labels hang 15 pixels below the axis row (540), centred on their tick.
  for (const auto& t : d.engine.texts) EXPECT_EQ(t.at.y(), 555) << t.text.toStdString();
  const auto ticks = XTicks(d, 540);
  ASSERT_EQ(ticks.size(), 11u);
  // Majors (0.015 of the height: up to row 531) only at 0 and 1, minors to row 534.
  for (size_t i = 0; i < ticks.size(); ++i) {
    const bool major = i == 0 || i == 10;
    EXPECT_EQ(ticks[i].line.y2(), major ? 531 : 534) << i;
  }
  EXPECT_EQ(ticks.front().line.x1(), 80);
  EXPECT_EQ(ticks.back().line.x1(), 719);
  // Every tick about 64 pixels apart (639 pixels for the decade).
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i].line.x1() - ticks[i - 1].line.x1(), 63.9, 1.0);
}

TEST(PlotTicks, HundredthRangeLabelsMajorsWithThreeDecimals) {
  Frame(0, 0.01f, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  // Decade 0.001, 64 pixels long: steps of 0.0002, 51 ticks from 0 to 0.01.
  EXPECT_EQ(ticks_x(p, 0, 0.01f, false), 51);
  const std::vector<std::string> expected = {"0",     "0.001", "0.002", "0.003", "0.004", "0.005",
                                             "0.006", "0.007", "0.008", "0.009", "0.010"};
  EXPECT_EQ(Strings(d), expected);
  EXPECT_EQ(XTicks(d, 540).size(), 51u);
}

TEST(PlotTicks, LargeValuesCarryAnExponentLabel) {
  Frame(0, 25000, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  ticks_x(p, 0, 25000, false);
  const std::vector<std::string> texts = Strings(d);
  const std::vector<std::string> expected = {"0", "1.00", "2.00", "* 10 ** 4"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(LabelText(25000, 1), "2.50");
  // The exponent text ends 4 pixels left of the axis end (column 719), 6 pixels
  // below NDC height 0.07 (row 558).
  const auto& exponent = d.engine.texts.back();
  const int width = stringwidth(p, "* 10 ** 4");
  EXPECT_EQ(exponent.at.x(), 715 - width);
  EXPECT_EQ(exponent.at.y(), 564);
  int power = 0;
  EXPECT_TRUE(AxisExponent(0, 25000, &power));
  EXPECT_EQ(power, 4);
  EXPECT_FALSE(AxisExponent(0, 10000, &power));
  EXPECT_TRUE(AxisExponent(0, 0.0005f, &power));
  EXPECT_EQ(power, -4);  // 5e-4 = 10^-3.3
}

TEST(PlotTicks, TickNearZeroIsLabelledZeroAndRestartsTheWalk) {
  Frame(-0.5f, 0.5f, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  EXPECT_EQ(ticks_x(p, -0.5f, 0.5f, false), 11);
  const std::vector<std::string> expected = {"-0.50", "-0.40", "-0.30", "-0.20", "-0.10", "0",
                                             "0.10",  "0.20",  "0.30",  "0.40",  "0.50"};
  EXPECT_EQ(Strings(d), expected);
}

TEST(PlotTicks, LastTickWithinATenThousandthIsDrawn) {
  // Decade 1, 64 pixels long: steps of 0.2; the tick at 10 exceeds 9.9995 by
  // less than range / 10000 and 9.998 by more.
  Frame(0, 9.9995f, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  EXPECT_EQ(ticks_x(p, 0, 9.9995f, false), 51);
  Frame(0, 9.998f, 0, 1);
  EXPECT_EQ(ticks_x(p, 0, 9.998f, false), 50);
}

// Ranges whose walk would never end as the ticks were once walked.
TEST(PlotTicks, EveryWalkEnds) {
  struct Case {
    const char* what;
    float from, to;
    int minTicks, maxTicks;
  } cases[] = {
      {"reversed 1..0", 1.0f, 0.0f, 11, 11},
      {"reversed -3..-7", -3.0f, -7.0f, 41, 41},
      {"step 2 below the float spacing 8 of 1e8", 1e8f, 1e8f + 64.0f, 1, kMaxTicksPerAxis},
      {"huge values", -1e38f, 1e38f, 21, 21},
      {"tiny range", 1.0f, 1.0000001f, 1, kMaxTicksPerAxis},
  };
  for (const Case& c : cases) {
    Frame(c.from, c.to, 0, 1);
    RecordingDevice d(800, 600);
    QPainter p(&d);
    const int n = ticks_x(p, c.from, c.to, true);
    EXPECT_GE(n, c.minTicks) << c.what;
    EXPECT_LE(n, c.maxTicks) << c.what;
    const int m = ticks_y(p, c.from, c.to, true);
    EXPECT_GE(m, 1) << c.what;
    EXPECT_LE(m, kMaxTicksPerAxis) << c.what;
  }
  // A reversed range gives the labels of the ordered one.
  Frame(1, 0, 0, 1);
  RecordingDevice reversed(800, 600);
  {
    QPainter p(&reversed);
    ticks_x(p, 1, 0, false);
  }
  Frame(0, 1, 0, 1);
  RecordingDevice ordered(800, 600);
  {
    QPainter p(&ordered);
    ticks_x(p, 0, 1, false);
  }
  EXPECT_EQ(Strings(reversed), Strings(ordered));
}

TEST(PlotTicks, NothingForEmptyOrInvalidRanges) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const float ranges[][2] = {{0, 0}, {5, 5}, {nan, 1}, {0, inf}, {-inf, inf}};
  for (const auto& r : ranges) {
    Frame(0, 1, 0, 1);
    RecordingDevice d(800, 600);
    QPainter p(&d);
    EXPECT_EQ(ticks_x(p, r[0], r[1], true), 0);
    EXPECT_EQ(ticks_y(p, r[0], r[1], true), 0);
    EXPECT_TRUE(d.engine.texts.empty());
    EXPECT_TRUE(d.engine.lines.empty());
  }
}

TEST(PlotTicks, YAxisLabelsEndLeftOfTheAxis) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  EXPECT_EQ(ticks_y(p, 0, 1, false), 11);
  ASSERT_EQ(d.engine.texts.size(), 11u);
  // Row of 0.5: 600 - inear(0.5 * 599) = 300; labels end 4 pixels left of column 80.
  const auto& middle = d.engine.texts[5];
  EXPECT_EQ(middle.text.toStdString(), " 0.50");
  EXPECT_EQ(middle.at.x(), 76 - stringwidth(p, " 0.50"));
  EXPECT_NEAR(middle.at.y(), 300 + 6, 1.0);

  Frame(0, 1, 0, 25000);
  d.engine.Clear();
  ticks_y(p, 0, 25000, false);
  ASSERT_FALSE(d.engine.texts.empty());
  EXPECT_EQ(d.engine.texts.back().text.toStdString(), "*10**4");
  // Ends 8 pixels right of column 80, 6 pixels above the row of 1.02 * 25000.
  EXPECT_EQ(d.engine.texts.back().at.x(), 88 - stringwidth(p, "*10**4"));
  EXPECT_EQ(d.engine.texts.back().at.y(), y_abs_pdc(25500.0f) - 6);
}

TEST(PlotTicks, GridLinesInsideTheViewport) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  ticks_x(p, 0, 1, true);
  // Nine inner ticks get dashed grid lines from 2 pixels above the bottom edge
  // to 2 pixels below the top; the ticks at the edges do not.
  int grid = 0;
  for (const auto& l : d.engine.lines)
    if (l.pen.style() == Qt::DashLine) {
      EXPECT_NE(l.line.x1(), 80);
      if (l.line.x1() >= 719) continue;  // the last position, summed up in floats
      ++grid;
      EXPECT_EQ(l.line.y1(), 538);
      EXPECT_EQ(l.line.y2(), 63);
      EXPECT_EQ(l.pen.color(), QColor(Qt::lightGray));  // all minor here
    }
  EXPECT_EQ(grid, 9);
  EXPECT_EQ(p.pen().style(), Qt::SolidLine);
  EXPECT_EQ(p.pen().color(), QColor(Qt::black));
}

TEST(PlotLabels, FormatByTheAxisDecade) {
  struct Case {
    float hi, value;
    const char* text;
  } cases[] = {
      {1.0f, 0.0f, "0"},       {1.0f, 0.5f, " 0.50"},  {1.0f, -0.25f, "-0.25"}, {50.0f, 20.0f, "20"},
      {999.0f, 12.4f, "12"},   {0.5f, 0.3f, "0.30"},   {0.01f, 0.002f, "0.002"}, {0.003f, 0.001f, "0.0010"},
      {25000.0f, 25000.0f, "2.50"}, {1e-5f, 5e-6f, "0.50"}, {1e6f, 3e5f, "0.30"},
  };
  for (const Case& c : cases) {
    set_world(0, c.hi, 0, 1);
    EXPECT_EQ(LabelText(c.value, 1), c.text) << c.hi << " " << c.value;
    set_world(0, 1, 0, c.hi);
    EXPECT_EQ(LabelText(c.value, 2), c.text) << c.hi << " " << c.value;
  }
}

TEST(PlotLines, LineAbsClampsEachCoordinate) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  line_abs(p, 0.5f, 0.5f, 0.5f, 2.0f);  // the end lies above the surface
  ASSERT_EQ(d.engine.lines.size(), 1u);
  EXPECT_EQ(d.engine.lines[0].line, QLineF(400, 300, 400, 1));
  // The current position becomes the start point.
  EXPECT_FLOAT_EQ(gPlot._xpos, 400);
  EXPECT_FLOAT_EQ(gPlot._ypos, 300);
  // Not clipped geometrically: the x of a slanted line is kept as it is.
  line_abs(p, 0.0f, 0.0f, 3.0f, 0.5f);
  EXPECT_EQ(d.engine.lines[1].line, QLineF(80, 540, 799, 300));
}

TEST(PlotLines, FrameOfTheViewportTwoPixelsWide) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  drawframe(p);
  ASSERT_EQ(d.engine.lines.size(), 4u);
  EXPECT_EQ(d.engine.lines[0].line, QLineF(80, 540, 719, 540));
  EXPECT_EQ(d.engine.lines[1].line, QLineF(719, 540, 719, 61));
  EXPECT_EQ(d.engine.lines[2].line, QLineF(719, 61, 80, 61));
  EXPECT_EQ(d.engine.lines[3].line, QLineF(80, 61, 80, 540));
  for (const auto& l : d.engine.lines) EXPECT_EQ(l.pen.widthF(), 2.0);
  EXPECT_EQ(p.pen().widthF(), 1.0);
}

TEST(PlotText, TitlePlacesAndInstructions) {
  EXPECT_EQ(TitlePlaces("[nm]"), 3);
  EXPECT_EQ(TitlePlaces("ab$cd"), 2);  // "b" is followed by "$", not the shift symbol
  EXPECT_EQ(TitlePlaces(""), 0);
  EXPECT_EQ(TitlePlaces(nullptr), 0);

  // Shift letter, X, H with X or a separator and a digit; -1 marks a size left
  // alone, 99 a shift left alone. Texts cut short end where they end.
  struct Case {
    const char* text;
    long shift;
    float size;
    int consumed;
  } cases[] = {
      {"EH.5", 8, 1.0f, 4}, {"lhx", -3, 2.0f, 3}, {"XX", 0, -1.0f, 2}, {"EXH.2", 0, 0.4f, 5},
      {"E", 8, -1.0f, 1},   {"EH", 8, -1.0f, 2},  {"", 99, -1.0f, 0},  {"qZ", 99, -1.0f, 2},
      {"EH.", 8, -1.0f, 3},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    long shift = 99;
    float size = -1.0f;
    decode_instruction(&cursor, &shift, 2.0f, &size);
    EXPECT_EQ(shift, c.shift) << c.text;
    EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    EXPECT_FLOAT_EQ(size, c.size) << c.text;
  }
}

TEST(PlotText, LegendsCutToEightAndNotAboveTheSurface) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  write_legend(p, 0.5f, 0.5f, 1.0f, 0.0f, "abcdefghijk");
  ASSERT_EQ(d.engine.texts.size(), 8u);
  // Each letter starts where the one before ends in the painter's font, so none
  // is drawn over another; the first at the legend's point.
  EXPECT_EQ(d.engine.texts[0].at.x(), 400);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(d.engine.texts[i].text, QString(QChar('a' + int(i))));
    if (i == 0) continue;
    const int width = p.fontMetrics().horizontalAdvance(QChar('a' + int(i) - 1));
    EXPECT_EQ(d.engine.texts[i].at.x() - d.engine.texts[i - 1].at.x(), std::max(4, width)) << i;
  }
  d.engine.Clear();
  write_legend(p, 0.5f, 1.5f, 1.0f, 0.0f, "up");  // row 600 - 898 < 0
  write_legend(p, -0.2f, 0.5f, 1.0f, 0.0f, "left");
  EXPECT_TRUE(d.engine.texts.empty());
  messag(p, 0.5f, 0.5f, 1.0f, 0.0f, "ab$cd");
  EXPECT_EQ(d.engine.Texts(), (std::vector<QString>{"a", "b"}));
}

TEST(PlotText, InstructionsShiftTheBaseline) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  instrct('^');
  write_legend(p, 0.5f, 0.5f, 1.0f, 0.0f, "a^EH.5b");
  // "b" is raised 8 pixels and drawn at half size; an instruction cut short by the
  // end of the text ends the legend.
  ASSERT_EQ(d.engine.texts.size(), 2u);
  EXPECT_EQ(d.engine.texts[1].at.y(), d.engine.texts[0].at.y() - 8);
  EXPECT_FLOAT_EQ(gPlot.TEXT_SIZE, 0.5f);
  d.engine.Clear();
  write_legend(p, 0.5f, 0.5f, 1.0f, 0.0f, "a^E");
  EXPECT_EQ(d.engine.texts.size(), 1u);
  // The y ticks switch instructions off again.
  ticks_y(p, 0, 1, false);
  EXPECT_EQ(gPlot.INSTRUCT, 0);
  gPlot.INSTRUCTION_SYMBOL = 0;
}

TEST(PlotText, GraphTextJustification) {
  Frame(0, 1, 0, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  const int w = stringwidth(p, "label");
  GraphText(p, 0.5f, 0.5f, "label", kJustLeft);
  GraphText(p, 0.5f, 0.5f, "label", kJustCentre);
  GraphText(p, 0.5f, 0.5f, "label", kJustRight);
  ASSERT_EQ(d.engine.texts.size(), 3u);
  EXPECT_EQ(d.engine.texts[0].at, QPointF(400, 300));
  EXPECT_EQ(d.engine.texts[1].at, QPointF(400 - w / 2, 300));
  EXPECT_EQ(d.engine.texts[2].at, QPointF(400 - w, 300));
}

TEST(PlotCurves, BarsOfASinglePoint) {
  Frame(0, 2, -1, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  const float x[] = {0.5f}, y[] = {0.5f};
  GraphWindowProperties props;
  props.drawMode = kDrawFilled;
  curve(p, x, y, 1, props);
  ASSERT_EQ(d.engine.rects.size(), 1u);
  // Width (xmax - xmin) - 0.1 = 1.9: from 0.5 to 2.4 world (clamped by the clip only).
  const QRectF bar = d.engine.rects[0].rect;
  EXPECT_EQ(bar.left(), x_abs_pdc(0.5f));
  EXPECT_EQ(bar.left() + bar.width(), x_abs_pdc(2.4f));
  EXPECT_EQ(bar.top(), y_abs_pdc(0.5f));
  EXPECT_EQ(bar.top() + bar.height(), y_abs_pdc(0.0f));
  EXPECT_EQ(d.engine.rects[0].brush.color(), QColor::fromRgbF(0, 0, 35980 / 65535.0f));
  d.engine.Clear();
  curve(p, x, y, 1, 0, kDrawFilled, nullptr);
  EXPECT_TRUE(d.engine.rects.empty());
}

TEST(PlotCurves, BarsClampedToTheWorld) {
  Frame(0, 4, -1, 1);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  const float x[] = {0, 1, 2, 3}, y[] = {5, -5, 0.5f, -0.5f};
  GraphWindowProperties props;
  props.drawMode = kDrawFilled;
  curve(p, x, y, 4, props);
  ASSERT_EQ(d.engine.rects.size(), 4u);  // the last point gets a bar as wide as the interval before
  struct Span {
    float top, bottom;
  } spans[] = {{1, 0}, {0, -1}, {0.5f, 0}, {0, -0.5f}};
  for (int i = 0; i < 4; ++i) {
    const QRectF r = d.engine.rects[size_t(i)].rect;
    EXPECT_EQ(r.top(), y_abs_pdc(spans[i].top)) << i;
    EXPECT_EQ(r.top() + r.height(), y_abs_pdc(spans[i].bottom)) << i;
    EXPECT_EQ(r.left(), x_abs_pdc(x[i])) << i;
    EXPECT_EQ(r.left() + r.width(), x_abs_pdc(float(i + 1))) << i;
  }
  // The plain call fills the three intervals in black.
  d.engine.Clear();
  curve(p, x, y, 4, 0, kDrawFilled, nullptr);
  ASSERT_EQ(d.engine.rects.size(), 3u);
  EXPECT_EQ(d.engine.rects[0].brush.color(), QColor(Qt::black));
}

TEST(PlotCurves, LinesMarkersAndTheClip) {
  Frame(0, 3, 0, 3);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  const float x[] = {0, 1, 2, 3}, y[] = {0, 1, 4, 9};
  GraphWindowProperties props;
  props.drawMode = kDrawPointsLine;
  props.markerShape = kMarkerCrosses;
  props.markerSize = 5;
  props.lineColor = RGBColorF{65535, 0, 0};
  curve(p, x, y, 4, props);
  // Three segments, the last one clamped to the top edge; two lines per cross.
  ASSERT_EQ(d.engine.lines.size(), 3u + 8u);
  for (int i = 0; i < 3; ++i) {
    const QLineF l = d.engine.lines[size_t(i)].line;
    EXPECT_EQ(l.x1(), x_abs_pdc(x[i]));
    EXPECT_EQ(l.x2(), x_abs_pdc(x[i + 1]));
    // Above the world the end lies on the surface's top row (1), not the plot's.
    EXPECT_EQ(l.y1(), y[i] > 3 ? 1 : y_abs_pdc(y[i]));
    EXPECT_EQ(l.y2(), y[i + 1] > 3 ? 1 : y_abs_pdc(y[i + 1]));
    EXPECT_EQ(d.engine.lines[size_t(i)].pen.color(), QColor(Qt::red));
  }
  const QLineF horizontal = d.engine.lines[3].line;
  EXPECT_EQ(horizontal, QLineF(x_abs_pdc(0) - 5, y_abs_pdc(0), x_abs_pdc(0) + 5, y_abs_pdc(0)));
  EXPECT_EQ(p.pen().color(), QColor(Qt::black));
  EXPECT_FALSE(p.hasClipping());

  // Squares and circles, filled or outlined; a clip set before survives.
  p.setClipRect(QRect(10, 10, 100, 100));
  const QRegion before = p.clipRegion();
  d.engine.Clear();
  props.drawMode = kDrawPoints;
  props.markerShape = kMarkerCircles;
  props.filledMarkers = false;
  curve(p, x, y, 4, props);
  ASSERT_EQ(d.engine.ellipses.size(), 4u);
  EXPECT_EQ(d.engine.ellipses[1].rect, QRectF(x_abs_pdc(1) - 5, y_abs_pdc(1) - 5, 10, 10));
  EXPECT_EQ(d.engine.ellipses[1].brush.style(), Qt::NoBrush);
  props.markerShape = kMarkerSquares;
  props.filledMarkers = true;
  d.engine.Clear();
  curve(p, x, y, 4, props);
  ASSERT_EQ(d.engine.rects.size(), 4u);
  EXPECT_EQ(d.engine.rects[0].brush.color(), QColor(Qt::red));
  EXPECT_TRUE(p.hasClipping());
  EXPECT_EQ(p.clipRegion(), before);
}

TEST(PlotCurves, LabelsAtEveryNthPoint) {
  Frame(0, 10, 0, 10);
  RecordingDevice d(800, 600);
  QPainter p(&d);
  std::vector<float> x(10), y(10);
  for (int i = 0; i < 10; ++i) x[size_t(i)] = y[size_t(i)] = float(i);
  marker('o');
  curve(p, x.data(), y.data(), 10, 3, kDrawLine, nullptr);
  // Points 3, 6 and 9 carry the symbol, 0.005 NDC below the point.
  ASSERT_EQ(d.engine.texts.size(), 3u);
  EXPECT_EQ(d.engine.texts[0].text, "o");
  EXPECT_EQ(d.engine.texts[0].at, QPointF(x_abs_pdc(3), y_ndc_pdc(y_wrld_ndc(3) - 0.005f)));
  EXPECT_EQ(d.engine.lines.size(), 9u);
  marker(0);
}

TEST(PlotCurves, CircleRoundOnTheScreen) {
  Frame(0, 10, 0, 8, 801, 501);  // x and y scales differ
  RecordingDevice d(801, 501);
  QPainter p(&d);
  GraphWindowProperties props;
  props.lineWidth = 3;
  circle(p, 5, 4, 1, props);
  ASSERT_EQ(d.engine.ellipses.size(), 1u);
  // Centre (400, 251); one y unit is 0.1 of 500 rows: radius 50.
  EXPECT_EQ(d.engine.ellipses[0].rect, QRectF(350, 201, 100, 100));
  EXPECT_EQ(d.engine.ellipses[0].pen.widthF(), 3.0);
  EXPECT_EQ(p.pen().widthF(), 1.0);
  EXPECT_EQ(p.pen().color(), QColor(Qt::black));
}

TEST(PlotAxes, Graph2dSetsTheMappingAndDrawsBothAxes) {
  RecordingDevice d(600, 400);
  QPainter p(&d);
  SetDisplayLimits(600, 400);
  physor(0.1f, 0.1f);
  area2d(0.8f, 0.8f);
  graph2d(p, 0, 1, 0, 1, false, false);
  EXPECT_FLOAT_EQ(gPlot.window.xmax, 1.0f);
  EXPECT_FLOAT_EQ(gPlot.a_wrld_ndc, 0.8f);
  EXPECT_FLOAT_EQ(gPlot.b_wrld_ndc, 0.1f);
  // Bottom and left axis lines first.
  ASSERT_GE(d.engine.lines.size(), 2u);
  EXPECT_EQ(d.engine.lines[0].line, QLineF(x_abs_pdc(0), y_abs_pdc(0), x_abs_pdc(1), y_abs_pdc(0)));
  EXPECT_EQ(d.engine.lines[1].line, QLineF(x_abs_pdc(0), y_abs_pdc(0), x_abs_pdc(0), y_abs_pdc(1)));
  // x minors 48 pixels apart stay unlabelled (0 and 1 only); y minors 32
  // pixels apart are labelled (all 11).
  EXPECT_EQ(d.engine.texts.size(), 13u);
}
