#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "crystal/TCrystalViewSprites.h"

// Two shapes whose keys differ in a single bit of a single word are different
// shapes: each is copied in its own colour, from its first sprite on, however
// much its key resembles the other's.
TEST(SpriteCache, KeysDifferingInOneBitKeepTheirOwnSprites) {
  for (size_t word = 0; word < 8; ++word) {
    for (uint32_t bit : {1u, 1u << 16, 1u << 31}) {
      QImage image(64, 8, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        TSpriteCache cache(painter);
        TSpriteCache::Key red{};
        red.fill(0x12345678u);
        TSpriteCache::Key blue = red;
        blue[word] ^= bit;
        auto square = [](QColor colour) {
          return [colour](QPainter& p, QPoint at) { p.fillRect(QRect(at, QSize(4, 4)), colour); };
        };
        const QRect area(0, 0, 4, 4);
        // The first use is painted, the second makes the sprite, the rest copy it.
        for (int k = 0; k < 4; ++k) {
          cache.Draw(red, QPoint(5 * k, 2), area, square(Qt::red));
          cache.Draw(blue, QPoint(32 + 5 * k, 2), area, square(Qt::blue));
        }
      }
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(image.pixelColor(5 * k + 1, 3), QColor(Qt::red)) << "word " << word << " bit " << bit << " use " << k;
        EXPECT_EQ(image.pixelColor(32 + 5 * k + 1, 3), QColor(Qt::blue))
            << "word " << word << " bit " << bit << " use " << k;
      }
    }
  }
}
