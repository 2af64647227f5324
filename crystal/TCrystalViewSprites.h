#pragma once
// Small pictures of the shapes a crystal view paints again and again. Balls of
// one colour and radius, and bond halves of one colour, width and pixel
// offset, look the same wherever they sit on the whole-pixel grid, so each is
// painted once into a sprite and copied from then on. The sprites live for one
// paint; painters that record (pictures) or scale get the shapes painted.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <unordered_map>

class TSpriteCache {
 public:
  using Key = std::array<uint32_t, 8>;

  explicit TSpriteCache(QPainter& painter);
  // Paints one shape whose key fixes its look relative to `anchor` (whole
  // pixels); `area` bounds it relative to the anchor. `paint(painter, at)`
  // paints the shape with its anchor at `at`.
  template <typename Paint>
  void Draw(const Key& key, QPoint anchor, const QRect& area, Paint&& paint) {
    if (const QImage* sprite = Find(key, area)) {
      Blit(*sprite, anchor + area.topLeft() - QPoint(kMargin, kMargin));
      return;
    }
    if (!Wanted(key, area)) {
      paint(painter_, anchor);
      return;
    }
    QImage& sprite = Make(key, area);
    {
      QPainter sp(&sprite);
      sp.setRenderHints(painter_.renderHints());
      paint(sp, QPoint(kMargin, kMargin) - area.topLeft());
    }
    Blit(sprite, anchor + area.topLeft() - QPoint(kMargin, kMargin));
  }

  static uint32_t Bits(float v);

 private:
  static constexpr int kMargin = 2;      // room for antialiased edges
  static constexpr int kMaxSide = 256;   // larger shapes are painted
  static constexpr size_t kMaxSprites = 4096;
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    int uses = 0;
    QImage sprite;
  };
  const QImage* Find(const Key& key, const QRect& area);
  // Counts the use; true when the shape earns a sprite (its second use).
  bool Wanted(const Key& key, const QRect& area);
  QImage& Make(const Key& key, const QRect& area);
  void Blit(const QImage& sprite, QPoint at);

  QPainter& painter_;
  bool usable_ = false;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  // The sprite found last: neighbouring atoms mostly share one.
  Key lastKey_{};
  const QImage* lastSprite_ = nullptr;
};
