// A SER image on screen as it was acquired: the file stores the bottom row
// first, and the window's picture follows the file's data read bottom-up.

#include <QImage>
#include <cmath>
#include <vector>

#include "image/ImageFiles.h"
#include "tests/image/SerRawImage.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

using namespace imagewindowtest;

namespace {

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = a.size();
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= double(n), mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

}  // namespace

TEST_F(ImageWindowTest, SerImagesShowTheRightWayUp) {
  for (const char* name : {"ser-v210-f32.ser", "ser-v220-i32.ser", "ser-v210-stack.ser"}) {
    SCOPED_TRACE(name);
    const QString path = TestDataDir("image") + "/real/" + name;
    const serraw::Element raw = serraw::Read(path);
    ASSERT_TRUE(raw.ok);
    std::vector<TImage*> others;
    TImage* image = ReadImageFromFile(path, &others);
    for (TImage* other : others) delete other;
    ASSERT_NE(image, nullptr);
    TImageWindow* w = Show(image);
    ASSERT_NE(w, nullptr);
    // One screen pixel per image pixel (a small image opens magnified).
    w->ResizeClient(raw.width, raw.height);
    QCoreApplication::processEvents();
    ASSERT_NEAR(w->magnification, 1.0, 1e-12);
    QImage picture(w->view->size(), QImage::Format_RGB32);
    w->view->render(&picture);
    ASSERT_GE(picture.width(), raw.width);
    ASSERT_GE(picture.height(), raw.height);

    // The grey levels shown against the file's values either way up.
    std::vector<double> shown, upright, stored;
    for (int y = 0; y < raw.height; ++y)
      for (int x = 0; x < raw.width; ++x) {
        shown.push_back(qGray(picture.pixel(x, y)));
        upright.push_back(raw.upright(x, y));
        stored.push_back(raw.stored[size_t(y) * size_t(raw.width) + size_t(x)]);
      }
    const double right = Correlation(shown, upright), wrong = Correlation(shown, stored);
    EXPECT_GT(right, 0.99) << "upside down: " << wrong;
    EXPECT_LT(1.0 - right, 0.1 * (1.0 - wrong)) << "upside down: " << wrong;

    // The quadrant means on screen rank as those of the file read bottom-up.
    const auto q = serraw::Quadrants(raw.width, raw.height, [&](int x, int y) { return raw.upright(x, y); });
    const auto s = serraw::Quadrants(raw.width, raw.height, [&](int x, int y) { return double(qGray(picture.pixel(x, y))); });
    for (size_t a = 0; a < 4; ++a)
      for (size_t b = 0; b < 4; ++b)
        if (q[a] > q[b] * 1.02 + 0.02) EXPECT_GE(s[a], s[b]) << "quadrants " << a << " and " << b;
    delete w;
    FlushDeletes();
  }
}
