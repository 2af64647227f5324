// The image object: float pixels from raw data, copies of parts, the grey
// display picture, drawing a part into a rectangle, dragging, and the window seam.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <stdexcept>
#include <vector>

#include "image/TImage.h"

namespace {
// Pixel value = 10 * row + column, so every pixel says where it came from.
std::vector<float> Ramp(int w, int h) {
  std::vector<float> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * size_t(w) + size_t(x)] = float(10 * y + x);
  return v;
}
}  // namespace

TEST(Image, RawFloatDataIsReadRowByRowAndNullDataIsZero) {
  std::vector<float> data = Ramp(4, 3);
  TImage image(4, 3, data.data(), 90.0f, kFloatData);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_EQ(image.Pixel(3, 0), 3.0f);
  EXPECT_EQ(image.Pixel(1, 2), 21.0f);
  EXPECT_EQ(image.unitKind, kImagePixels);
  EXPECT_EQ(image.GetObjectType(), FourCC("imag"));

  TImage blank(5, 2);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(blank.pixels[i], 0.0f);
}

TEST(Image, SizesBeyondSixteenBitsAreRefused) {
  struct Case { int w, h, type; };
  for (Case c : {Case{-1, 4, 7}, Case{4, 40000, 7}, Case{32768, 1, 7}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " type " << c.type);
    EXPECT_THROW(TImage(c.w, c.h, nullptr, 90.0f, ImageDataType(c.type)), std::invalid_argument);
  }
}

TEST(Image, CopyOfAPartKeepsThePixelsAndCalibrationAndClipsToTheImage) {
  std::vector<float> data = Ramp(6, 5);
  TImage image(6, 5, data.data());
  image.unitKind = kImageNanometre;
  image.scaleX = 0.25f;

  struct Case { TRect part; int w, h; float first, last; };
  const Case cases[] = {
      {TRect(2, 1, 5, 3), 3, 2, 12.0f, 24.0f},  // an inside part
      {TRect(4, 3, 9, 9), 2, 2, 34.0f, 45.0f},  // clipped at the right and bottom
      {TRect(-3, -3, 1, 1), 1, 1, 0.0f, 0.0f},  // clipped at the left and top
  };
  for (const Case& c : cases) {
    TRect part = c.part;
    TImage copy(&image, &part);
    EXPECT_EQ(copy.Width(), c.w);
    EXPECT_EQ(copy.Height(), c.h);
    EXPECT_EQ(copy.Pixel(0, 0), c.first);
    EXPECT_EQ(copy.Pixel(c.w - 1, c.h - 1), c.last);
    EXPECT_EQ(copy.unitKind, kImageNanometre);
    EXPECT_EQ(copy.scaleX, 0.25f);
  }
  TImage whole(&image, nullptr);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(whole.pixels[i], image.pixels[i]);
}

TEST(Image, DisplayPictureSpansBlackToWhiteAndAFlatImageIsBlack) {
  const float data[] = {-2.0f, 0.0f, 2.0f, 6.0f};
  TImage image(4, 1, data);
  const QImage pic = image.ScrapPicture();
  EXPECT_EQ(qGray(pic.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(pic.pixel(1, 0)), 64);   // 2/8 of the range
  EXPECT_EQ(qGray(pic.pixel(2, 0)), 128);  // 4/8
  EXPECT_EQ(qGray(pic.pixel(3, 0)), 255);

  // A flat image has no range: every pixel shows the first lookup entry.
  TImage flat(2, 2);
  EXPECT_EQ(qGray(flat.ScrapPicture().pixel(1, 1)), 0);
}

TEST(Image, DrawScalesTheSourcePartIntoTheDestination) {
  // Left half black, right half white, drawn 5 times larger at (10, 20).
  const float data[] = {0.0f, 1.0f, 0.0f, 1.0f};
  TImage image(2, 2, data);
  QImage canvas(40, 40, QImage::Format_RGB32);
  canvas.fill(Qt::red);
  {
    QPainter p(&canvas);
    TRect source(0, 0, 2, 2), destination(10, 20, 20, 30);
    image.Draw(p, source, destination, false);
  }
  EXPECT_EQ(canvas.pixel(10, 20), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(14, 29), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(15, 20), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(19, 29), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(20, 25), qRgb(255, 0, 0));  // right edge exclusive
  EXPECT_EQ(canvas.pixel(9, 25), qRgb(255, 0, 0));
}

TEST(Image, PointerDragMovesTheBoundsFromTheHitPoint) {
  TImage image(10, 10);
  TRect where(5, 5, 15, 15);
  image.SetRect(where);
  QPoint hit(6, 7), miss(15, 7);
  EXPECT_FALSE(image.InObject(miss));  // right edge is outside
  EXPECT_TRUE(image.InObject(hit));
  QMouseEvent move(QEvent::MouseMove, QPointF(9, 5), QPointF(9, 5), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  EXPECT_FALSE(image.mouseMoveEvent(&move, 0));  // moved; the window repaints
  EXPECT_EQ(image.bounds, TRect(8, 3, 18, 13));
  EXPECT_FALSE(image.mouseMoveEvent(&move, 1));  // the zoom tool leaves it
}

TEST(Image, DisplayWithoutAnImageWindowLeavesTheImageWithTheCaller) {
  TImage image(3, 3);
  SetImageDisplayHook(nullptr);
  EXPECT_FALSE(image.Display(nullptr, nullptr));

  static TImage* shown = nullptr;
  SetImageDisplayHook([](TImage* i, QWidget*, TRect*) { shown = i; return true; });
  EXPECT_TRUE(image.Display(nullptr, nullptr));
  EXPECT_EQ(shown, &image);
  SetImageDisplayHook(nullptr);
}
