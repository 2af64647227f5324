#include "crystal/TCrystalViewSprites.h"

#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstring>

TSpriteCache::TSpriteCache(QPainter& painter) : painter_(painter) {
  // Only a raster target at one device pixel per pixel, moved by whole pixels,
  // gives a copied sprite the very pixels the shape would get.
  const QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || !painter.device()) return;
  if (painter.device()->devicePixelRatioF() != 1.0) return;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return;
  if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return;
  usable_ = true;
}

uint32_t TSpriteCache::Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

size_t TSpriteCache::KeyHash::operator()(const Key& k) const {
  uint64_t h = 1469598103934665603ULL;
  for (uint32_t w : k) h = (h ^ w) * 1099511628211ULL;
  return static_cast<size_t>(h ^ (h >> 29));
}

const QImage* TSpriteCache::Find(const Key& key, const QRect&) {
  if (!usable_) return nullptr;
  if (lastSprite_ && key == lastKey_) return lastSprite_;
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.sprite.isNull()) return nullptr;
  // Entries stay where they are (node-based map), so the pointer keeps.
  lastKey_ = key;
  lastSprite_ = &it->second.sprite;
  return lastSprite_;
}

bool TSpriteCache::Wanted(const Key& key, const QRect& area) {
  if (!usable_ || area.width() > kMaxSide || area.height() > kMaxSide) return false;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (entries_.size() < kMaxSprites) entries_[key].uses = 1;
    return false;
  }
  return ++it->second.uses >= 2;
}

QImage& TSpriteCache::Make(const Key& key, const QRect& area) {
  QImage& sprite = entries_[key].sprite;
  sprite = QImage(area.width() + 2 * kMargin, area.height() + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
  sprite.fill(Qt::transparent);
  return sprite;
}

void TSpriteCache::Blit(const QImage& sprite, QPoint at) { painter_.drawImage(at, sprite); }
