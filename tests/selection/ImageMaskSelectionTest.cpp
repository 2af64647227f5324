// A selection drawn over an image masks the copy of its bounding rectangle: the
// image's inside test is the selection's own, in image pixels.
#include <gtest/gtest.h>

#include <vector>

#include "app/TWindow.h"
#include "drawing/TDrawingArea.h"
#include "image/TImage.h"
#include "selection/TSelection.h"
#include "tests/common/TestSupport.h"

TEST(ImageMaskSelection, ARectangleKeepsThePixelsItCoversInTheCopy) {
  auto* window = new TWindow(nullptr);
  auto* area = new TDrawingArea(window);
  area->setGeometry(0, 0, 200, 200);
  TRect rect(10, 10, 13, 12);  // edges count: pixels 10..13 by 10..12
  TSelection selection(rect, area);
  std::vector<float> ones(6 * 4, 1.0f);
  TImage copy(6, 4, ones.data());  // stands for the pixels from (10, 10)
  copy.ZeroOutsideSelection(&selection);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(copy.Pixel(x, y), x <= 3 && y <= 2 ? 1.0f : 0.0f) << x << "," << y;

  TImage inverse(6, 4, ones.data());
  inverse.ZeroInsideSelection(&selection);
  EXPECT_EQ(inverse.Pixel(0, 0), 0.0f);
  EXPECT_EQ(inverse.Pixel(5, 3), 1.0f);
  delete window;
}
