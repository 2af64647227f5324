// Gradient-shaded bonds and balls: band geometry, colour stops, alpha and the
// light-driven bright spot, read from the pixels they leave.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/ShadedSolids.h"
#include "tests/core/PainterTestUtil.h"

using namespace paintertest;

namespace {

// Pixel-centre coordinates of the centroid of the brightest pixels (within 3 levels
// of the maximum of r + g + b).
QPointF BrightSpot(const QImage& img) {
  int best = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = img.pixel(x, y);
      if (qAlpha(c) == 0) continue;
      best = std::max(best, qRed(c) + qGreen(c) + qBlue(c));
    }
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = img.pixel(x, y);
      if (qAlpha(c) != 0 && qRed(c) + qGreen(c) + qBlue(c) >= best - 3) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    }
  return QPointF(sx / n, sy / n);
}

QImage Transparent(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

}  // namespace

TEST(ShadedCylinder, BandWidthsAndOrientation) {
  QColor grey(128, 128, 128);
  struct Case {
    const char* name;
    int form;  // 0 int coords with half width, 1 FPoint with full width
    double x1, y1, x2, y2;
    float thickness;
    QRect ink;
  } cases[] = {
      {"vertical int, half 3: 6 wide", 0, 20, 10, 20, 50, 3, QRect(QPoint(17, 10), QPoint(22, 49))},
      {"horizontal int, half 3: 6 high", 0, 10, 20, 50, 20, 3, QRect(QPoint(10, 17), QPoint(49, 22))},
      {"reversed horizontal int", 0, 50, 20, 10, 20, 3, QRect(QPoint(10, 17), QPoint(49, 22))},
      {"vertical point form, width 4: 4 wide", 1, 20, 10, 20, 50, 4, QRect(QPoint(18, 10), QPoint(21, 49))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = Canvas();
    {
      QPainter p(&img);
      if (c.form == 0) {
        shadeCylinder(p, int(c.x1), int(c.y1), int(c.x2), int(c.y2), c.thickness, grey);
      } else {
        FPoint a(c.x1, c.y1), b(c.x2, c.y2);
        shadeCylinder(p, a, b, c.thickness, grey);
      }
    }
    EXPECT_EQ(InkBox(img), c.ink);
  }
  // Point forms take the whole thickness: width 3 paints a band three pixels across.
  QImage img = Canvas();
  {
    QPainter p(&img);
    TPoint a(20, 10), b(20, 50);
    shadeCylinder(p, a, b, 3.0f, &RGBred);
  }
  int across = 0;
  for (int x = 0; x < img.width(); ++x)
    if (img.pixel(x, 30) != qRgb(255, 255, 255)) ++across;
  EXPECT_EQ(across, 3);
}

TEST(ShadedCylinder, SlantedBandIsPerpendicularToTheBond) {
  // Bond (20,20)-(60,60) with half width 10: the band's corners lie 10 pixels off the
  // bond at 45 degrees, so (20 - 7.07, 20 + 7.07) is a corner and (12, 12) is outside.
  QImage img = Canvas(80, 80);
  QColor c(0, 0, 200);
  {
    QPainter p(&img);
    shadeCylinder(p, 20, 20, 60, 60, 10.0f, c);
  }
  EXPECT_NE(img.pixel(40, 47), qRgb(255, 255, 255));  // 4.9 px off the bond
  EXPECT_EQ(img.pixel(40, 56), qRgb(255, 255, 255));  // 11.3 px off
  EXPECT_EQ(img.pixel(12, 12), qRgb(255, 255, 255));
  EXPECT_NE(img.pixel(15, 25), qRgb(255, 255, 255));
}

TEST(ShadedCylinder, LightMiddleClampedDarkEdges) {
  // Half width 50 about x = 60: the gradient runs from x = 10 to 110.
  QColor c = QColor::fromRgbF(0.9f, 0.5f, 0.2f);
  QImage img = Canvas(120, 20);
  {
    QPainter p(&img);
    shadeCylinder(p, 60, 0, 60, 20, 50.0f, c);
  }
  QRgb mid = img.pixel(59, 10), edge = img.pixel(10, 10), far = img.pixel(109, 10);
  EXPECT_NEAR(qRed(mid), 255, 2);     // 0.9 x 1.2 = 1.08, clamped to 1
  EXPECT_NEAR(qGreen(mid), 153, 3);   // 0.6
  EXPECT_NEAR(qBlue(mid), 61, 3);     // 0.24
  EXPECT_NEAR(qRed(edge), 103, 4);    // 0.405
  EXPECT_NEAR(qGreen(edge), 57, 4);   // 0.225
  EXPECT_NEAR(qBlue(edge), 23, 4);    // 0.09
  EXPECT_NEAR(qRed(far), qRed(edge), 3);
}

TEST(ShadedCylinder, OnlyTheFourCoordinateQColorFormsKeepAlpha) {
  QColor half(200, 0, 0);
  half.setAlphaF(0.5f);
  QImage a = Transparent(40, 40), b = Transparent(40, 40), f = Transparent(40, 40);
  {
    QPainter p(&a);
    shadeCylinder(p, 20, 5, 20, 35, 5.0f, half);
  }
  {
    QPainter p(&f);
    shadeCylinder(p, 20.0f, 5.0f, 20.0f, 35.0f, 5.0f, half);
  }
  {
    QPainter p(&b);
    TPoint s(20, 5), e(20, 35);
    shadeCylinder(p, s, e, 10.0f, half);
  }
  EXPECT_NEAR(qAlpha(a.pixel(20, 20)), 128, 2);
  EXPECT_NEAR(qAlpha(f.pixel(20, 20)), 128, 2);
  EXPECT_EQ(qAlpha(b.pixel(20, 20)), 255);
}

TEST(ShadedCylinder, LeavesThePainterAsItWasAndClampsTRGBColor) {
  QImage img = Canvas();
  QPainter p(&img);
  QPen pen(Qt::green, 3);
  QBrush brush(Qt::blue, Qt::CrossPattern);
  p.setPen(pen);
  p.setBrush(brush);
  TRGBColor c{1.3f, 0.2f, 0.1f};
  shadeCylinder(p, 10.0f, 10.0f, 50.0f, 30.0f, 4.0f, c);
  EXPECT_EQ(c.red, 1.0f);
  QColor q(10, 20, 30);
  QRect r(QPoint(5, 5), QPoint(25, 25));
  shadeOval(p, r, q, nullptr);
  EXPECT_EQ(p.pen(), pen);
  EXPECT_EQ(p.brush(), brush);
}

TEST(ShadedBall, BrightSpotFollowsTheLight) {
  // QRect (10,10)-(50,50): 41 wide, R = 20, centre (30, 30).
  QColor c(40, 80, 200);
  struct Case {
    const char* name;
    int form;  // 0 (QRect&, QColor&) k 0.5; 1 (QRect*, QColor&) k 1.0
    bool hasLight;
    FPoint3D light;
    double fx, fy;
  } cases[] = {
      {"no light", 0, false, FPoint3D(), 30, 30},
      {"light along the view", 0, true, FPoint3D(0, 0, 1), 30, 30},
      {"zero light", 0, true, FPoint3D(0, 0, 0), 30, 30},
      {"right, k 0.5", 0, true, FPoint3D(1, 0, 1), 30 + 0.5 * 20 * std::sqrt(0.5), 30},
      {"right, k 1", 1, true, FPoint3D(1, 0, 1), 30 + 20 * std::sqrt(0.5), 30},
      {"up (screen y decreases)", 0, true, FPoint3D(0, 2, 2), 30, 30 - 0.5 * 20 * std::sqrt(0.5)},
      {"grazing left", 1, true, FPoint3D(-3, 0, 0), 30 - 20, 30},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    QImage img = Transparent(64, 64);
    {
      QPainter p(&img);
      QRect r(QPoint(10, 10), QPoint(50, 50));
      FPoint3D l = cs.light;
      FPoint3D* lp = cs.hasLight ? &l : nullptr;
      if (cs.form == 0)
        shadeOval(p, r, c, lp);
      else
        shadeOval(p, &r, c, lp);
    }
    QPointF spot = BrightSpot(img);
    EXPECT_NEAR(spot.x(), cs.fx, 1.5);
    EXPECT_NEAR(spot.y(), cs.fy, 1.5);
  }
}

TEST(ShadedBall, RadiusComesFromTheWidthInIntegerDivision) {
  // TRect (10,10,31,31): right - left = 21, R = 10, centre (20, 20) although the
  // ellipse's own centre is (20.5, 20.5).
  QColor c(40, 80, 200);
  QImage img = Transparent(64, 64);
  {
    QPainter p(&img);
    TRect r(10, 10, 31, 31);
    shadeOval(p, r, c, nullptr);
  }
  QPointF spot = BrightSpot(img);
  EXPECT_NEAR(spot.x(), 20.0, 0.75);
  EXPECT_NEAR(spot.y(), 20.0, 0.75);
  EXPECT_EQ(InkBox(img.convertToFormat(QImage::Format_ARGB32)).isEmpty(), false);
}

TEST(ShadedBall, CentreWhiteEdgeAQuarterOfTheColourWithItsAlpha) {
  QColor c(200, 160, 80);
  QImage img = Transparent(64, 64);
  {
    QPainter p(&img);
    QRect s(QPoint(0, 0), QPoint(60, 60));  // R = 30, centre (30, 30)
    c.setAlphaF(0.5f);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    shadeOval(p, s, c, nullptr);
  }
  QRgb centre = img.pixel(30, 30);
  // White (opaque) at the centre, blending toward the colour's alpha by 0.3.
  EXPECT_GE(qAlpha(centre), 240);
  EXPECT_GE(qRed(centre), 235);
  // Next to the rim (t about 0.97) the colour is close to a quarter of itself.
  QRgb rim = img.pixel(1, 30);
  EXPECT_NEAR(qAlpha(rim), 128, 3);
  QColor rc = QColor::fromRgba(rim);
  EXPECT_LT(rc.red(), 200 * 0.4);
  EXPECT_GT(rc.red(), 200 * 0.2);
  // Outside the ellipse nothing is painted.
  EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0);
}
