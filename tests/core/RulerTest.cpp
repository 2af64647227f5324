// Ruler and line info texts, calibrated by the image under them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/TLine.h"
#include "app/TWindow.h"
#include "tests/core/LineTestUtil.h"

using namespace linetest;

namespace {
// A window of the image-window kind showing an image with the given calibration.
class ImageWindowStandIn : public TWindow {
 public:
  float scaleX = 1.0f;
  int32_t unitKind = 0;
  ImageWindowStandIn() { kind = FourCC("iwnd"); }
  bool GetImageCalibration(float& scale, int32_t& unit) override {
    scale = scaleX;
    unit = unitKind;
    return true;
  }
};
}  // namespace

// The colour argument is varied on purpose: yellow, black and red all have to end up as red, so a
// ruler ignores the colour it is given.
TEST(Ruler, AlwaysRedAndOfItsOwnKind) {
  QPoint at(5, 5);
  for (const RGBColorF* c : {&RGByellow, &RGBblack, &RGBred}) {
    TRuler r(at, nullptr, c, nullptr);
    EXPECT_EQ(r.color, RGBred);
    EXPECT_EQ(r.GetObjectType(), FourCC("rulr"));
    char text[256];
    // The qualified call bypasses the ruler's own override and runs the base text, which is "Line"
    // even for a ruler.
    r.TObject::GetObjectInfoText(text);
    EXPECT_STREQ(text, "Line");
  }
}

TEST(Ruler, CalibratedTextOnAnImageWindow) {
  ImageWindowStandIn win;
  win.unitKind = 2;
  win.scaleX = 0.5f;
  win.resize(300, 200);
  QPoint at(10, 10);
  TRuler r(at, &win, nullptr, nullptr);
  EXPECT_EQ(r.unitKind, 2);
  EXPECT_EQ(r.unitScale, 0.5f);
  // QRect corners are inclusive, so a 300 x 200 window gives a limit ending at (299, 199).
  EXPECT_EQ(r.limit, QRect(QPoint(0, 0), QPoint(299, 199)));
  // The end moves from x = 10 to x = 110, which is 100 pixels; at 0.5 per pixel, with unit kind 2,
  // the text reads 50.0nm.
  auto e = Move(110, 10);
  r.mouseMoveEvent(&e, 0);
  char text[256];
  r.GetObjectInfoText(text);
  EXPECT_STREQ(text, "Ruler=50.0nm (100.0Px) \nAngle = 0.00\nx1,y1 = 10,10\nx2,y2 = 110,10");
  TLine line(at, &win, &RGByellow, nullptr);
  line.mouseMoveEvent(&e, 0);
  line.GetObjectInfoText(text);
  EXPECT_STREQ(text, "Line=50.0nm (100.0Px) \nAngle=0.00\nx1,y1 = 10,10\nx2,y2 = 110,10");
}

TEST(Ruler, ImageWindowResetsTheLimitToItsSizeOnEveryMove) {
  ImageWindowStandIn win;
  win.resize(300, 200);
  QRect small(QPoint(0, 0), QPoint(20, 20));
  QPoint at(10, 10);
  TLine l(at, &win, &RGByellow, &small);
  // The constructor keeps the caller's limit; it is the first move that replaces it with the
  // window's rectangle, so the end reaches x = 250 instead of stopping at 20.
  EXPECT_EQ(l.limit, small);
  auto e = Move(250, 150);  // outside the given limit, inside the window
  l.mouseMoveEvent(&e, 0);
  EXPECT_EQ(l.endPoint.x, 250);
  EXPECT_EQ(l.limit, QRect(QPoint(0, 0), QPoint(299, 199)));
}

// The line (0,0)-(30,40) is a 3-4-5 triangle, so its length is 50 and a scale of 0.5 gives 25. The
// angle is negative because screen y grows downwards: atan2(-40, 30) is -53.13 degrees. The two
// classes space their texts differently, and kind 5 of the ruler has no blank before the bracket;
// the comparison is exact, so these details are part of the contract.
TEST(Ruler, InfoTextsByUnitKind) {
  struct Case {
    int kind;
    const char* line;
    const char* ruler;
  } cases[] = {
      {0, "Line=50.0 \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40",
       "Ruler=50.0 Angle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40"},
      {1, "Line=25.0A (50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40",
       "Ruler=25.0A (50.0Px) \nAngle = -53.13\nx1,y1 = 0,0\nx2,y2 = 30,40"},
      {2, "Line=25.0nm (50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40",
       "Ruler=25.0nm (50.0Px) \nAngle = -53.13\nx1,y1 = 0,0\nx2,y2 = 30,40"},
      {3, "Line=25.00 1/Px (50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40",
       "Ruler=25.00 1/Px (50.0Px) \nAngle = -53.13\nx1,y1 = 0,0\nx2,y2 = 30,40"},
      {4, "Line=25.00 1/A (50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40",
       "Ruler=25.00 1/A (50.0Px) \nAngle = -53.13\nx1,y1 = 0,0\nx2,y2 = 30,40"},
      {5, "Line=25.00 1/nm (50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40",
       "Ruler=25.00 1/nm(50.0Px) \nAngle = -53.13\nx1,y1 = 0,0\nx2,y2 = 30,40"},
  };
  QPoint at(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TLine l(0, 0, 30, 40, nullptr, nullptr);
    TRuler r(at, nullptr, nullptr, nullptr);
    r.Set(0, 0, 30, 40);
    // The cast gives both list elements the type TLine*; without it the element type of the braced
    // list could not be deduced.
    for (TLine* x : {&l, static_cast<TLine*>(&r)}) {
      x->unitKind = c.kind;
      x->unitScale = 0.5f;
    }
    char text[256];
    l.GetObjectInfoText(text);
    EXPECT_STREQ(text, c.line);
    r.GetObjectInfoText(text);
    EXPECT_STREQ(text, c.ruler);
  }
}

TEST(Ruler, UnknownUnitLeavesTheBufferAlone) {
  TLine l(0, 0, 30, 40, nullptr, nullptr);
  // Kind 6 is one past the last kind in the table above; the text function must then write nothing
  // at all, not even a terminator.
  l.unitKind = 6;
  char text[256];
  std::strcpy(text, "unchanged");
  l.GetObjectInfoText(text);
  EXPECT_STREQ(text, "unchanged");
}

TEST(Ruler, TextUsesADecimalPointUnderACommaLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because the string returned by setlocale may be overwritten by the next
  // call.
  std::string saved = old ? old : "C";
  // Systems spell the locale name differently, so both are tried. A failed setlocale changes
  // nothing, so the skip has nothing to restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
    GTEST_SKIP() << "no comma-decimal locale installed";
  TLine l(0, 0, 30, 40, nullptr, nullptr);
  l.unitKind = 1;
  l.unitScale = 0.5f;
  char text[256];
  l.GetObjectInfoText(text);
  // The locale belongs to the whole process, so it is put back before the check and before other
  // tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_STREQ(text, "Line=25.0A (50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40");
}
