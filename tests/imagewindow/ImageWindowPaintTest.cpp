// The image window's picture: every client pixel shows the display-picture
// pixel that the window's mapping (image point = (window point - pan) /
// magnification) puts under it, for several zooms and pans, and the picture is
// the plain scaled drawing of the whole display picture into imageRect.

#include <QImage>
#include <QPainter>
#include <cmath>
#include <ostream>

#include "tests/imagewindow/ImageWindowTestSupport.h"

using namespace imagewindowtest;

namespace {

// A 300 x 200 image whose grey levels vary along both axes, so a column or row
// off by one shows.
TImage* PatternImage() {
  auto* image = new TImage(300, 200, nullptr, 90.0f, kFloatData);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) image->pixels[size_t(y) * 300 + x] = float((x * 7 + y * 13) % 256);
  image->SetName("pattern");
  image->modified = false;
  return image;
}

QImage ClientPicture(TImageWindow* w) {
  QImage picture(w->view->size(), QImage::Format_RGB32);
  picture.fill(Qt::magenta);
  w->view->render(&picture);
  return picture;
}

struct PaintCase {
  double zoom;     // factor about the anchor, from magnification 1 and no pan
  QPoint anchor;
  QPoint pan;      // then panned by so many window pixels
};

void PrintTo(const PaintCase& c, std::ostream* os) {
  *os << "zoom " << c.zoom << " about " << c.anchor.x() << "," << c.anchor.y() << " then pan " << c.pan.x() << ","
      << c.pan.y();
}

class ImageWindowPaintTest : public ImageWindowTest,
                             public ::testing::WithParamInterface<PaintCase> {};

TEST_P(ImageWindowPaintTest, EveryPixelShowsTheImagePixelMappedUnderIt) {
  const PaintCase c = GetParam();
  TImageWindow* w = Show(PatternImage());
  ASSERT_NE(w, nullptr);
  ASSERT_NEAR(w->magnification, 1.0, 1e-12);
  ASSERT_EQ(w->ClientSize(), QSize(300, 200));
  w->panX = w->panY = 0.0;
  if (c.zoom != 1.0) w->ZoomAboutPoint(c.anchor, c.zoom);
  if (!c.pan.isNull()) w->PanBy(c.pan.x(), c.pan.y());
  const double m = w->magnification, panX = w->panX, panY = w->panY;
  const QImage& display = *w->image->displayImage;
  ASSERT_EQ(display.size(), QSize(300, 200));
  const QImage picture = ClientPicture(w);
  const QRgb background = w->view->palette().window().color().rgb();

  int imagePixels = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb shown = picture.pixel(x, y);
      // The image pixels any part of this client pixel covers.
      const double x0 = (x - panX) / m, x1 = (x + 1 - panX) / m;
      const double y0 = (y - panY) / m, y1 = (y + 1 - panY) / m;
      const int sx0 = int(std::floor(x0 + 1e-9)), sx1 = int(std::ceil(x1 - 1e-9)) - 1;
      const int sy0 = int(std::floor(y0 + 1e-9)), sy1 = int(std::ceil(y1 - 1e-9)) - 1;
      if (sx1 < 0 || sy1 < 0 || sx0 >= 300 || sy0 >= 200) {
        ASSERT_EQ(shown, background) << "client pixel " << x << "," << y << " is off the image";
        continue;
      }
      if (sx0 < 0 || sy0 < 0 || sx1 >= 300 || sy1 >= 200) continue;  // straddles the image's edge
      bool found = false;
      for (int sy = sy0; sy <= sy1 && !found; ++sy)
        for (int sx = sx0; sx <= sx1 && !found; ++sx) found = display.pixel(sx, sy) == shown;
      ASSERT_TRUE(found) << "client pixel " << x << "," << y << " at magnification " << m << " pan " << panX
                         << "," << panY << " shows " << std::hex << shown;
      ++imagePixels;
    }
  EXPECT_GT(imagePixels, 1000);

  // The same pixels as the whole display picture scaled into imageRect.
  QImage reference(picture.size(), QImage::Format_RGB32);
  reference.fill(background);
  {
    QPainter painter(&reference);
    const QRect r = w->imageRect;
    painter.drawImage(QRectF(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()), display,
                      QRectF(0, 0, display.width(), display.height()));
  }
  EXPECT_EQ(picture, reference);
}

INSTANTIATE_TEST_SUITE_P(
    ZoomsAndPans, ImageWindowPaintTest,
    ::testing::Values(PaintCase{1.0, QPoint(0, 0), QPoint(0, 0)},       // the whole image, 1:1
                      PaintCase{1.0, QPoint(0, 0), QPoint(-37, -11)},   // 1:1, panned part way
                      PaintCase{1.0, QPoint(0, 0), QPoint(41, 23)},     // 1:1, background left and top
                      PaintCase{2.0, QPoint(150, 100), QPoint(0, 0)},   // 2:1 about the centre
                      PaintCase{4.0, QPoint(17, 190), QPoint(-5, 3)},   // 4:1 near a corner, panned
                      PaintCase{0.5, QPoint(0, 0), QPoint(20, 10)},     // 1:2, small in the client
                      PaintCase{0.25, QPoint(148, 100), QPoint(0, 0)},  // 1:4 about the centre
                      PaintCase{1.5, QPoint(100, 60), QPoint(-7, 0)})); // a fractional zoom

}  // namespace
