// Painter primitives: rectangle rules, pen-width conventions, fills and lines,
// checked on the pixels they leave in an image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "core/Painter.h"
#include "core/TFrame.h"
#include "tests/core/PainterTestUtil.h"

using namespace paintertest;

namespace {
// qRgb sets full alpha, so these values compare equal to what QImage::pixel returns for an opaque
// pixel.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
}  // namespace

// Right and bottom of a TRect are left out when it is filled but count as inside in PtInRect. Here
// the fill covers x = 2..11 and y = 3..7, yet the corner (12, 8) is inside. A hit test can
// therefore accept a point one pixel beyond the paint.
TEST(PainterRects, TRectFillsExclusiveButContainsItsEdges) {
  QImage img = Canvas();
  TRect r(2, 3, 12, 8);
  {
    QPainter p(&img);
    paintRect(p, r, &RGBred);
  }
  EXPECT_EQ(InkBox(img), QRect(QPoint(2, 3), QPoint(11, 7)));
  EXPECT_EQ(CountColour(img, kRed), 10 * 5);
  QPoint corner(12, 8);
  EXPECT_TRUE(PtInRect(corner, r));
  EXPECT_TRUE(PtInRect(corner, &r));
  QPoint outside(13, 8);
  EXPECT_FALSE(PtInRect(outside, r));
}

// SetRect stores 10 as the last pixel of a QRect, which makes 0..10 eleven pixels, but as the edge
// after the last pixel of a TRect, which makes 0..9 ten. Changing the type of a rectangle changes
// the painted size even when its numbers stay the same.
TEST(PainterRects, SameValuesFillElevenOrTenPixelsByRectKind) {
  struct Case {
    const char* name;
    bool asQRect;
    bool withColour;
    int side;
  } cases[] = {
      {"QRect coloured", true, true, 11},
      {"TRect coloured", false, true, 10},
      {"QRect black", true, false, 11},
      {"TRect black", false, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = Canvas();
    {
      QPainter p(&img);
      // The shift keeps the shape off the image border, where a pixel too many on the left or top
      // would be cut off unseen.
      p.translate(5, 5);
      if (c.asQRect) {
        QRect q;
        SetRect(&q, 0, 0, 10, 10);
        c.withColour ? paintRect(p, &q, &RGBred) : paintRect(p, &q);
      } else {
        TRect t;
        SetRect(&t, 0, 0, 10, 10);
        c.withColour ? paintRect(p, &t, &RGBred) : paintRect(p, &t);
      }
    }
    EXPECT_EQ(InkBox(img), QRect(5, 5, c.side, c.side));
    EXPECT_EQ(CountColour(img, c.withColour ? kRed : kBlack), c.side * c.side);
  }
}

TEST(PainterRects, FloatRectIsCutAtItsCorners) {
  // (1.7, 2.2) to (5.2, 6.2): x1 = 1, y1 = 2, x2 = 5, y2 = 6, one pixel larger than the float rect.
  QRectF f(1.7, 2.2, 3.5, 4.0);
  EXPECT_EQ(CutQRect(f), QRect(QPoint(1, 2), QPoint(5, 6)));
  // By reference, by pointer and without a colour must all cover the same pixels. The last form
  // paints black, so only the extent is compared.
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    QImage img = Canvas();
    {
      QPainter p(&img);
      if (form == 0) paintRect(p, f, &RGBred);
      if (form == 1) paintRect(p, &f, &RGBred);
      if (form == 2) paintRect(p, &f);
    }
    EXPECT_EQ(InkBox(img), QRect(QPoint(1, 2), QPoint(5, 6)));
  }
}

TEST(PainterRects, PaintRectWithoutColourIsBlackWhateverTheBrush) {
  QImage img = Canvas();
  QPainter p(&img);
  // The blue brush is there to be ignored; paintOval without a colour does take its colour from
  // the brush.
  p.setBrush(QBrush(Qt::blue));
  TRect r(0, 0, 4, 4);
  paintRect(p, r);
  p.end();
  EXPECT_EQ(img.pixel(1, 1), kBlack);
}

TEST(PainterRects, PaintOvalWithoutColourUsesThePainterBrushAndRestoresIt) {
  QImage img = Canvas();
  QPainter p(&img);
  // A hatched brush and a thick green pen make each rule visible: the fill takes the brush's
  // colour but not its pattern, the pen draws nothing, and both are back in place after the call.
  QBrush hatched(Qt::blue, Qt::Dense4Pattern);
  p.setBrush(hatched);
  QPen pen(Qt::green, 3);
  p.setPen(pen);
  QRect r(QPoint(0, 0), QPoint(20, 20));
  paintOval(p, r);
  EXPECT_EQ(p.brush(), hatched);
  EXPECT_EQ(p.pen(), pen);
  p.end();
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));  // solid: the hatch pattern is not used
  EXPECT_EQ(CountColour(img, qRgb(0, 255, 0)), 0);  // no outline
}

TEST(PainterRects, OvalByCentreCoversTheRoundedSquare) {
  // Centre (10.4, 10.4), radius 5: rect (inear 5.4, inear 5.4, 10, 10); pixel centres
  // 5.5 .. 14.5 lie within 5 of the centre along the middle row and column.
  QImage img = Canvas();
  {
    QPainter p(&img);
    paintOval(p, 10.4f, 10.4f, 5.0f, &RGBred);
  }
  EXPECT_EQ(InkBox(img), QRect(5, 5, 10, 10));
  EXPECT_EQ(img.pixel(10, 10), kRed);
  // The centre of this pixel, (5.5, 5.5), is about 6.4 away from the ellipse's centre (10, 10),
  // beyond the radius of 5.
  EXPECT_EQ(img.pixel(5, 5), kWhite);  // corner of the square is outside the circle
}

TEST(PainterRects, RectangleHelpers) {
  TRect t(1, 2, 11, 12);
  InsetRect(&t, 2, 3);
  EXPECT_EQ(t, TRect(3, 5, 9, 9));
  // Negative insets grow the rectangle and undo the call before, back to (1, 2, 11, 12). The
  // offset then gives (6, 0, 16, 10).
  InsetRect(&t, -2, -3);
  OffsetRect(&t, 5, -2);
  EXPECT_EQ(t, TRect(6, 0, 16, 10));

  QRect q;
  SetRect(&q, 0, 0, 10, 10);
  EXPECT_EQ(q.width(), 11);
  InsetRect(&q, 1, 1);
  EXPECT_EQ(q, QRect(QPoint(1, 1), QPoint(9, 9)));

  QRectF f;
  // SetRect takes left, top, right and bottom for a QRectF too, whereas the QRectF constructor
  // takes a width and a height: corners (1, 2) and (5, 10) give the size 4 x 8.
  SetRect(&f, 1.0f, 2.0f, 5.0f, 10.0f);
  EXPECT_EQ(f, QRectF(1, 2, 4, 8));
  InsetRect(&f, 1.0f, 2.0f);
  EXPECT_EQ(f, QRectF(2, 4, 2, 4));

  FRect fr;
  SetRect(&fr, 1.0f, 2.0f, 5.0f, 10.0f);
  EXPECT_EQ(fr.top, 2);
  EXPECT_EQ(fr.left, 1);
  EXPECT_EQ(fr.bottom, 10);
  EXPECT_EQ(fr.right, 5);
  OffsetRect(&fr, 1.0f, -1.0f);
  EXPECT_EQ(fr.left, 2);
  EXPECT_EQ(fr.top, 1);

  TRect inner(2, 2, 5, 5), outer(0, 0, 5, 5);
  // The first rectangle must lie within the second. Shared edges are allowed, since both end at 5.
  EXPECT_TRUE(RectInRect(&inner, &outer));
  EXPECT_FALSE(RectInRect(&outer, &inner));
}

// The result may be written over either input, so the union must read all it needs before it
// stores anything. The result in c is made first, while a still has its old value, and serves as
// the reference.
TEST(PainterRects, UnionIntoAnInputEqualsUnionIntoAThird) {
  TRect a(0, 5, 10, 6), b(3, -2, 4, 20), c;
  UnionRect(&a, &b, &c);
  UnionRect(&a, &b, &a);
  EXPECT_EQ(a, c);
  EXPECT_EQ(c, TRect(0, -2, 10, 20));

  QRectF fa(0, 0, 2, 2), fb(5, -1, 1, 1), fc;
  UnionRect(&fa, &fb, &fc);
  // Here the second input is overwritten. The corners (0, 0)-(2, 2) and (5, -1)-(6, 0) join to (0,
  // -1)-(6, 2), a size of 6 x 3.
  UnionRect(&fa, &fb, &fb);
  EXPECT_EQ(fc, fb);
  EXPECT_EQ(fc, QRectF(0, -1, 6, 3));

  QRect qa(QPoint(0, 0), QPoint(3, 3)), qb(QPoint(2, 2), QPoint(8, 9)), qc;
  UnionRect(&qa, &qb, &qc);
  EXPECT_EQ(qc, QRect(QPoint(0, 0), QPoint(8, 9)));

  // An empty rectangle takes part like any other.
  TRect empty(0, 0, 0, 0), far(50, 50, 60, 60), u;
  // The empty rectangle's corner pulls the result to (0, 0). Qt's own united() would skip a null
  // QRect, so it cannot simply take the place of this function.
  UnionRect(&empty, &far, &u);
  EXPECT_EQ(u, TRect(0, 0, 60, 60));
}

// Each pairing of point and rectangle type has its own overload, and all must count the right and
// bottom edges as inside. The points at 10.5, -0.5 and 10.25 must miss, so these overloads may not
// cut off fractions.
TEST(PainterRects, PointInRectIsInclusiveEverywhere) {
  QRectF rf(0, 0, 10, 10);
  QRect rq(QPoint(0, 0), QPoint(10, 10));
  FRect ff;
  ff.top = 0; ff.left = 0; ff.bottom = 10; ff.right = 10;
  TRect rt(0, 0, 10, 10);
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {{0, 0, true}, {10, 10, true}, {10, 0, true}, {5, 5, true}, {-0.5, 5, false}, {10.5, 5, false},
               {5, 10.25, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    QPointF pf(c.x, c.y);
    FPoint fp(c.x, c.y);
    TPoint tp(c.x, c.y);
    EXPECT_EQ(PtInRect(pf, &rf), c.inside);
    EXPECT_EQ(PtInRect(pf, rf), c.inside);
    EXPECT_EQ(PtInRect(pf, &ff), c.inside);
    EXPECT_EQ(PtInRect(pf, &rt), c.inside);
    EXPECT_EQ(PtInRect(fp, &ff), c.inside);
    EXPECT_EQ(PtInRect(fp, ff), c.inside);
    EXPECT_EQ(PtInRect(fp, &rt), c.inside);
    EXPECT_EQ(PtInRect(fp, rt), c.inside);
    EXPECT_EQ(PtInRect(tp, &ff), c.inside);
    EXPECT_EQ(PtInRect(tp, &rt), c.inside);
    EXPECT_EQ(PtInRect(tp, rt), c.inside);
  }
  // A float point against an integer QRect is truncated first: 10.5 becomes 10.
  QPointF edge(10.5, 10.9);
  EXPECT_TRUE(PtInRect(edge, &rq));
  QPointF negative(-0.5, 0);  // truncated toward zero: 0
  EXPECT_TRUE(PtInRect(negative, &rq));
  QPoint ip(10, 10), op(11, 10);
  EXPECT_TRUE(PtInRect(ip, rq));
  EXPECT_FALSE(PtInRect(op, &rq));
  EXPECT_TRUE(PtInRect(ip, &rf));
  EXPECT_TRUE(PtInRect(ip, rf));
  EXPECT_TRUE(PtInRect(ip, &ff));
}

// ---- pen-width conventions ----

TEST(PainterPen, FrameRectWidthMinusOneKeepsThePenAndZeroIsCosmetic) {
  QImage img = Canvas();
  QPainter p(&img);
  QPen pen(Qt::black);
  pen.setWidthF(3.0);
  p.setPen(pen);
  TRect r(10, 10, 30, 30);
  // A width of -1 means that the pen is used as it is. A width of 0 is a real setting, Qt's
  // cosmetic one-pixel pen, and it stays in the painter after the call.
  frameRect(p, r, -1.0f);
  EXPECT_EQ(p.pen().widthF(), 3.0);
  frameRect(p, r, 0.0f);
  EXPECT_EQ(p.pen().widthF(), 0.0);
  p.end();
  // TRect (10,10,30,30) becomes QRect (10,10)-(29,29), whose one-pixel outline the
  // toolkit strokes on x = 10 and x = 29 + 1 (as it does every QRect outline).
  QImage thin = Canvas();
  {
    QPainter q(&thin);
    q.setPen(QPen(Qt::black, 0));
    frameRect(q, r, 0.0f);
  }
  EXPECT_EQ(InkBox(thin), QRect(QPoint(10, 10), QPoint(30, 30)));
  EXPECT_EQ(thin.pixel(10, 20), kBlack);
  EXPECT_EQ(thin.pixel(30, 20), kBlack);
  EXPECT_EQ(thin.pixel(29, 20), kWhite);
  // The same values as a QRect (x2 = 30 inclusive) frame one pixel further out.
  QImage wide = Canvas();
  {
    QPainter q(&wide);
    q.setPen(QPen(Qt::black, 0));
    QRect qr;
    SetRect(&qr, 10, 10, 30, 30);
    frameRect(q, qr, 0.0f);
  }
  // As a QRect the last pixel is 30, so the right and bottom strokes fall on 31.
  EXPECT_EQ(InkBox(wide), QRect(QPoint(10, 10), QPoint(31, 31)));
  EXPECT_EQ(thin.pixel(20, 20), kWhite);
}

// The pen comes back neither as it was nor with the requested width of 4: it keeps the frame's
// colour and has width 1. Code that draws next with the same painter has to set its own pen.
TEST(PainterPen, ColouredFrameKeepsColourAndResetsWidthToOne) {
  QImage img = Canvas();
  QPainter p(&img);
  QRect r(QPoint(5, 5), QPoint(20, 20));
  frameRect(p, r, &RGBred, 4.0f);
  EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
  EXPECT_EQ(p.pen().widthF(), 1.0);
}

TEST(PainterPen, DrawLineWidthRules) {
  struct Case {
    const char* name;
    float width;
    double startWidth;
    double endWidth;
  } cases[] = {
      {"width 3 set and reset to 1", 3.0f, 5.0, 1.0},
      {"width 1 leaves the width", 1.0f, 5.0, 5.0},
      {"width 0 set, then back to 1", 0.0f, 5.0, 1.0},
  };
  // The starting width of 5 differs from 1 and from each requested width, so the end value tells a
  // pen that was reset from one left alone. A requested width of 1 belongs to the second kind: the
  // pen still has 5 afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = Canvas();
    QPainter p(&img);
    QPen pen(Qt::blue);
    pen.setWidthF(c.startWidth);
    p.setPen(pen);
    drawLine(p, 1.0f, 1.0f, 30.0f, 1.0f, c.width, &RGBred);
    EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(p.pen().widthF(), c.endWidth);
  }
  // The integer form with width only: -1 leaves the pen alone.
  QImage img = Canvas();
  QPainter p(&img);
  QPen pen(Qt::blue);
  pen.setWidthF(4.0);
  p.setPen(pen);
  drawLine(p, 1.0f, 1.0f, 30.0f, 1.0f, -1.0f);
  EXPECT_EQ(p.pen(), pen);
  // The width goes to 1 after the line, not back to the 4 it had before.
  drawLine(p, 1.0f, 1.0f, 30.0f, 1.0f, 2.0f);
  EXPECT_EQ(p.pen().widthF(), 1.0);
  // The point forms: -1 leaves the width, any other value ends at 1.
  pen.setWidthF(6.0);
  p.setPen(pen);
  QPointF a(0, 0), b(10, 10);
  drawLine(p, a, b, -1.0f, &RGBgreen);
  EXPECT_EQ(p.pen().widthF(), 6.0);
  EXPECT_EQ(p.pen().color(), QColor(0, 255, 0));
  QPoint ia(0, 0), ib(10, 10);
  // With no colour given the pen keeps the green of the call before, while the width is still set
  // and then put to 1.
  drawLine(p, ia, ib, 2.0f, nullptr);
  EXPECT_EQ(p.pen().widthF(), 1.0);
  EXPECT_EQ(p.pen().color(), QColor(0, 255, 0));
}

// The colour is passed by pointer and changed in place: red 1.3 is written back as 1.0, while
// values within range stay as they are. A caller that needs the original value must keep a copy.
TEST(PainterPen, TRGBColorLineClampsRedInTheCallersRecord) {
  QImage img = Canvas();
  QPainter p(&img);
  TRGBColor c{1.3f, 0.0f, 0.5f};
  drawLine(p, 0.0f, 0.0f, 10.0f, 10.0f, 2.0f, &c);
  EXPECT_EQ(c.red, 1.0f);
  EXPECT_EQ(c.blue, 0.5f);
  EXPECT_EQ(p.pen().color().red(), 255);
}

// Coordinates are cut, not rounded: (2.9, 5.7) becomes (2, 5) and (20.9, 5.2) becomes (20, 5), a
// level line. Rounding would put the start at y = 6 and make it slope.
TEST(PainterLines, IntegerLineTruncatesItsCoordinates) {
  QImage img = Canvas();
  {
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 0));
    drawLine(p, 2.9f, 5.7f, 20.9f, 5.2f, &RGBred);
  }
  EXPECT_EQ(InkBox(img), QRect(QPoint(2, 5), QPoint(20, 5)));
}

TEST(PainterLines, CrossArmsAndPenReset) {
  QImage img = Canvas();
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 0));
  QPoint at(20, 20);
  drawCross(p, at, &RGBred, 4.0f, 0.0f);
  EXPECT_EQ(p.pen().widthF(), 1.0);
  EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
  p.end();
  EXPECT_EQ(InkBox(img), QRect(QPoint(16, 16), QPoint(24, 24)));
  for (QPoint q : {QPoint(16, 20), QPoint(24, 20), QPoint(20, 16), QPoint(20, 24), QPoint(20, 20)})
    EXPECT_EQ(img.pixel(q), kRed) << q.x() << "," << q.y();
  EXPECT_EQ(img.pixel(22, 22), kWhite);
  // Each arm reaches 4 pixels to both sides of the centre, so it is 9 pixels long. The two share
  // the centre pixel: 9 + 9 - 1 = 17.
  EXPECT_EQ(CountColour(img, kRed), 17);

  // Width -1 keeps the pen as it was.
  QImage other = Canvas();
  QPainter q(&other);
  QPen pen(Qt::blue, 3);
  q.setPen(pen);
  drawCross(q, 10.0f, 10.0f, 3.0f, -1.0f);
  EXPECT_EQ(q.pen(), pen);
}

// The two angles are start and end in degrees, counted counter-clockwise from three o'clock as Qt
// does. The form without a colour puts the pen back, whereas the coloured form leaves its colour
// in the painter.
TEST(PainterLines, ArcWithoutColourLeavesThePainterAsItWas) {
  QImage img = Canvas();
  QPainter p(&img);
  QPen pen(Qt::black, 0);
  p.setPen(pen);
  QRect r(QPoint(10, 10), QPoint(49, 49));
  frameArc(p, r, 0.0f, 90.0f, 3.0f);
  EXPECT_EQ(p.pen(), pen);
  frameArc(p, &r, 180.0f, 270.0f, &RGBred, 0.0f);
  EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
  p.end();
  // The first arc lies in the upper-right quarter, the second in the lower-left.
  QRect black = QRect(), red = QRect();
  // One box per colour is needed, because a single ink box would cover both arcs. Uniting with the
  // initial empty QRect gives just the first pixel. The limits 28 and 31 leave room around the
  // middle at 30 for the width of the stroke.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == kBlack) black |= QRect(x, y, 1, 1);
      if (img.pixel(x, y) == kRed) red |= QRect(x, y, 1, 1);
    }
  EXPECT_GE(black.left(), 28);
  EXPECT_LE(black.bottom(), 31);
  EXPECT_LE(red.right(), 31);
  EXPECT_GE(red.top(), 28);
  EXPECT_FALSE(black.isEmpty());
  EXPECT_FALSE(red.isEmpty());
}

// ---- text ----

TEST(PainterText, PointSizeMinusOneIgnoresBold) {
  QImage img = Canvas(200, 60);
  QPainter p(&img);
  QFont f = p.font();
  f.setWeight(QFont::Normal);
  f.setPointSize(11);
  p.setFont(f);
  drawText(p, 5.0f, 30.0f, "Ab", &RGBred, -1, true);
  EXPECT_FALSE(p.font().bold());
  EXPECT_EQ(p.font().pointSize(), 11);
  EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
  drawText(p, 5.0f, 50.0f, "Ab", nullptr, 14, true);
  EXPECT_EQ(p.font().weight(), QFont::Bold);
  EXPECT_EQ(p.font().pointSize(), 14);
  drawText(p, 5.0f, 50.0f, "Ab", nullptr, 12, false);
  EXPECT_EQ(p.font().weight(), QFont::Bold);  // false never clears bold
  p.end();
}

// The point (20.9, 40.9) is cut to (20, 40). The text is made of letters without descenders, so
// its lowest ink marks the baseline. The ranges allow for the font's own margins.
TEST(PainterText, TextSitsOnItsBaselineAtTheTruncatedPoint) {
  QImage img = Canvas(200, 60);
  {
    QPainter p(&img);
    drawText(p, 20.9f, 40.9f, "HHH", &RGBred, 20, false);
  }
  QRect box = InkBox(img);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_LE(box.bottom(), 40);  // capitals end on the baseline y = 40
  EXPECT_GE(box.bottom(), 37);
  EXPECT_GE(box.left(), 20);
  EXPECT_LE(box.left(), 24);
}

// Null and empty strings have width 0. Otherwise the width is that of the bounding rectangle of
// the whole string, not a sum of character advances, so widths of pieces need not add up to the
// width of the text.
TEST(PainterText, StringWidth) {
  QImage img = Canvas();
  QPainter p(&img);
  EXPECT_EQ(stringwidth(p, nullptr), 0);
  EXPECT_EQ(stringwidth(p, ""), 0);
  int one = stringwidth(p, "W");
  int three = stringwidth(p, "WWW");
  EXPECT_GT(one, 0);
  EXPECT_GT(three, 2 * one);
  EXPECT_EQ(three, p.fontMetrics().boundingRect("WWW").width());
}

// ---- widget forms ----

TEST(PainterWidget, WidgetFormsDrawOnceInTheNextPaint) {
  QWidget w;
  // The widget is painted through grab() and must not appear on the screen.
  w.setAttribute(Qt::WA_DontShowOnScreen);
  w.resize(40, 40);
  QPalette pal = w.palette();
  pal.setColor(QPalette::Window, Qt::white);
  w.setPalette(pal);
  w.setAutoFillBackground(true);
  // Called outside a paint event, the widget forms only record the line. The next paint draws what
  // was recorded and drops it, so the first grab shows both lines and the second a white
  // background.
  drawLine(&w, 5.0f, 20.0f, 35.0f, 20.0f, 0.0f, &RGBred);
  QPoint at(20, 10);
  RGBColorF tmp = RGBblue;
  QPoint a(5, 30), b(35, 30);
  drawLine(&w, a, b, 0.0f, &tmp);
  // The pointer to the colour is needed only during the call. The line is still blue in the grab
  // below, although tmp has been green since then.
  tmp = RGBgreen;  // the recording keeps its own colour
  QImage first = w.grab().toImage();
  EXPECT_EQ(first.pixel(20, 20), kRed);
  EXPECT_EQ(first.pixel(20, 30), qRgb(0, 0, 255));
  QImage second = w.grab().toImage();
  EXPECT_EQ(second.pixel(20, 20), kWhite);
  drawCross(&w, at, 3.0f, 0.0f);
  QImage third = w.grab().toImage();
  EXPECT_NE(third.pixel(20, 10), kWhite);
}

// ---- framed panel ----

TEST(PainterFrame, FillsWhiteAndFramesBlackTwoPixelsWide) {
  TFrame frame(nullptr);
  EXPECT_STREQ(frame.metaObject()->className(), "TFrame");
  EXPECT_EQ(frame.fillColor, RGBwhite);
  EXPECT_EQ(frame.frameColor, RGBblack);
  EXPECT_EQ(frame.framePenWidth, 2.0f);
  frame.setAttribute(Qt::WA_DontShowOnScreen);
  frame.resize(30, 20);
  // Red in place of the default white, so that the fill can be told from an unpainted background.
  frame.fillColor = RGBred;
  QImage img = frame.grab().toImage();
  // r = (0, 0, 29, 19); the 2-pixel outline is centred on the rectangle's edges.
  EXPECT_EQ(img.pixel(15, 10), kRed);
  EXPECT_EQ(img.pixel(0, 10), kBlack);
  EXPECT_EQ(img.pixel(15, 0), kBlack);
  EXPECT_EQ(img.pixel(3, 10), kRed);
  // Without the frame the fill reaches the widget's edge, so the pixel that was black is now red.
  frame.frameFlag = false;
  QImage plain = frame.grab().toImage();
  EXPECT_EQ(plain.pixel(0, 10), kRed);
}

// Width 0 depends on the form: the coloured rectangle form ignores it and keeps the pen's 3, while
// the form by centre sets it. A width of -1 keeps the pen in both forms tested. Unlike drawLine,
// these functions do not put the width back to 1, so a requested 2 or 4 stays in the painter.
TEST(PainterPen, OvalOutlineWidthConventions) {
  QRect q(QPoint(5, 5), QPoint(25, 25));
  TRect t(5, 5, 25, 25);
  struct Case {
    const char* name;
    std::function<void(QPainter&)> draw;
    double width;
    QColor colour;
  } cases[] = {
      {"coloured rect form, width 0 not set (width > 0 rule)",
       [&](QPainter& p) { frameOval(p, &q, &RGBred, 0.0f); }, 3.0, QColor(255, 0, 0)},
      {"coloured rect form, width 2", [&](QPainter& p) { frameOval(p, &t, &RGBred, 2.0f); }, 2.0, QColor(255, 0, 0)},
      {"by centre, width 0 set, no colour", [&](QPainter& p) { frameOval(p, 15.0f, 15.0f, 5.0f, nullptr, 0.0f); },
       0.0, QColor(0, 0, 255)},
      {"by centre, width -1 kept", [&](QPainter& p) { frameCircle(p, 15.0f, 15.0f, 5.0f, &RGBgreen, -1.0f); }, 3.0,
       QColor(0, 255, 0)},
      {"plain, width -1 kept", [&](QPainter& p) { frameOval(p, t, -1.0f); }, 3.0, QColor(0, 0, 255)},
      {"plain, width 4", [&](QPainter& p) { frameOval(p, q, 4.0f); }, 4.0, QColor(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = Canvas();
    QPainter p(&img);
    // Blue and width 3 occur in no call below, so finding either afterwards means that the call
    // left it alone.
    p.setPen(QPen(QColor(0, 0, 255), 3));
    c.draw(p);
    EXPECT_EQ(p.pen().widthF(), c.width);
    EXPECT_EQ(p.pen().color(), c.colour);
  }
}

TEST(PainterRects, OvalFillForms) {
  // QRect (5,5)-(24,24) and TRect (5,5,25,25) fill the same 20 x 20 ellipse.
  QColor blue(0, 0, 255);
  QImage a = Canvas(), b = Canvas();
  {
    QPainter p(&a);
    QRect q(QPoint(5, 5), QPoint(24, 24));
    paintOval(p, q, blue);
  }
  {
    QPainter p(&b);
    TRect t(5, 5, 25, 25);
    paintOval(p, t, blue);
  }
  // Comparing whole images also covers the curved edge, which the ink box alone would not check.
  EXPECT_EQ(a, b);
  EXPECT_EQ(InkBox(a), QRect(5, 5, 20, 20));
}
