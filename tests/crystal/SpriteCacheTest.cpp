#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QScopedValueRollback>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/Parts.h"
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

namespace {

// Units of side work that never run out, each a little while long; what
// they saw: how many ran, on which threads, and whether one was under way.
struct SideUnits {
  std::atomic<long> ran{0};
  std::atomic<bool> inside{false}, overlapped{false}, elsewhere{false};
  std::thread::id painting = std::this_thread::get_id();
  bool Unit() {
    if (inside.exchange(true)) overlapped = true;
    if (std::this_thread::get_id() != painting) elsewhere = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++ran;
    inside = false;
    return true;
  }
};

// Many overlapping translucent discs of three looks, copied in batches of one
// and flushed now and then, through the queue or (`queued` false) the painter;
// with `side`, the copying thread is given its units of side work meanwhile.
QImage TranslucentCrowd(bool queued, SideUnits* side = nullptr) {
  QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(20, 40, 60));
  const QScopedValueRollback<size_t> batches(TSpriteCache::batchSize, 1);
  const QScopedValueRollback<bool> direct(TSpriteCache::directCopies, queued);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    TSpriteCache cache(painter);
    cache.QueueCopies(queued);
    if (side) EXPECT_EQ(cache.SideWork([side] { return side->Unit(); }), UsableCores() > 1);
    const QColor looks[3] = {QColor(255, 0, 0, 100), QColor(0, 255, 0, 170), QColor(40, 80, 255, 60)};
    uint32_t seed = 12345;
    for (int k = 0; k < 20000; ++k) {
      seed = seed * 1664525u + 1013904223u;
      const int look = static_cast<int>(seed >> 30) % 3;
      const QPoint at(static_cast<int>((seed >> 8) % 230), static_cast<int>((seed >> 16) % 230));
      TSpriteCache::Key key{};
      key[0] = static_cast<uint32_t>(look);
      const QColor colour = looks[look];
      cache.Draw(key, at, QRect(0, 0, 9, 9), [colour](QPainter& p, QPoint where) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(where, QSizeF(9, 9)));
      });
      if (k % 997 == 996) cache.Flush();
    }
    if (side) {
      cache.EndSideWork();
      // Ended: none under way, and none begun after.
      EXPECT_FALSE(side->inside);
      const long ran = side->ran;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(side->ran, ran);
    }
  }
  return image;
}

}  // namespace

// Copies still queued when the painting thread waits are shared out, the
// lower rows to the waiting thread: every pixel gets its copies in order,
// as the painter gives them.
TEST(SpriteCache, QueuedCopiesSharedOutAtAWaitKeepTheirOrder) {
  const long threaded = TSpriteCache::threadedPaints, shared = TSpriteCache::sharedWaits;
  const QImage queued = TranslucentCrowd(true);
  const QImage plain = TranslucentCrowd(false);
  EXPECT_TRUE(queued == plain) << "the shared copies differ from the painter's";
  if (UsableCores() > 1) {
    EXPECT_GT(TSpriteCache::threadedPaints, threaded);
    EXPECT_GT(TSpriteCache::sharedWaits, shared);
  }
}

// Side work given to the copying thread runs there, one unit at a time,
// between the batches, and stops when it is ended; the copies still give the
// painter's pixels.
TEST(SpriteCache, SideWorkRunsBetweenTheCopiesUntilItIsEnded) {
  SideUnits side;
  const QImage queued = TranslucentCrowd(true, &side);
  EXPECT_TRUE(queued == TranslucentCrowd(false)) << "the copies made beside the side work differ";
  EXPECT_FALSE(side.overlapped);
  if (UsableCores() > 1) {
    EXPECT_GT(side.ran, 0);
    EXPECT_TRUE(side.elsewhere) << "the side work ran on the painting thread";
  } else {
    EXPECT_EQ(side.ran, 0);
  }
}

// Side work that ends by itself (its last unit says there is no more) leaves
// the copying thread to its copies; a cache given none starts no thread for it.
TEST(SpriteCache, SideWorkThatRunsOutEndsByItself) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  std::atomic<int> left{5}, ran{0};
  {
    QPainter painter(&image);
    TSpriteCache cache(painter);
    EXPECT_FALSE(cache.SideWork([&] { return true; })) << "side work started without queued copies";
    cache.QueueCopies(true);
    const bool started = cache.SideWork([&] {
      ++ran;
      return --left > 0;
    });
    ASSERT_EQ(started, UsableCores() > 1);
    if (!started) return;
    for (int k = 0; k < 400 && left > 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cache.EndSideWork();
  }
  EXPECT_EQ(ran, 5);
}
