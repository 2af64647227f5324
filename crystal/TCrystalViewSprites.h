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
#include <QTransform>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TSpriteCache {
 public:
  using Key = std::array<uint32_t, 8>;

  explicit TSpriteCache(QPainter& painter);
  ~TSpriteCache();
  TSpriteCache(const TSpriteCache&) = delete;
  TSpriteCache& operator=(const TSpriteCache&) = delete;
  // Paints one shape whose key fixes its look relative to `anchor` (whole
  // pixels); `area` bounds it relative to the anchor. `paint(painter, at)`
  // paints the shape with its anchor at `at`.
  template <typename Paint>
  void Draw(const Key& key, QPoint anchor, const QRect& area, Paint&& paint) {
    if (CopyKept(key, Hash(key), anchor, area)) return;
    if (!Wanted(key, area)) {
      Flush();
      ++paintedDirectly_;
      paint(painter_, anchor);
      return;
    }
    Sprite& sprite = Make(key, area);
    {
      QPainter sp(&sprite.image);
      sp.setRenderHints(painter_.renderHints());
      paint(sp, QPoint(kMargin, kMargin) - area.topLeft());
    }
    FindSpans(sprite);
    Blit(sprite, anchor + area.topLeft() - QPoint(kMargin, kMargin));
  }

  // A copy of the key's sprite, when it has one, as Draw makes it; false (and
  // nothing done) when it has none. `hash` is Hash(key), worked out ahead.
  bool CopyKept(const Key& key, size_t hash, QPoint anchor, const QRect& area) {
    const Sprite* sprite = Find(key, hash);
    if (!sprite) return false;
    Blit(*sprite, anchor + area.topLeft() - QPoint(kMargin, kMargin));
    return true;
  }
  // The hash a key is looked up by (any thread).
  static size_t Hash(const Key& key) { return KeyHash()(key); }

  static uint32_t Bits(float v);
  // Shapes painted on the painter itself so far (the painter's pen may have changed).
  long PaintedDirectly() const { return paintedDirectly_; }

  // From now on direct copies wait in a queue that a second thread empties in
  // order while this one goes on. The caller must Flush() before it paints on
  // the painter itself or changes anything but its pen and brush.
  // On a machine of one core the copies stay on this thread.
  void QueueCopies(bool on = true);
  bool Queued() const { return queue_; }
  // Every copy asked for so far is in the image.
  void Flush();
  // Hands the thread of queued copies other work for the time no copies
  // wait, so that one thread beside this one does both and the two never
  // crowd one core: work() does one unit and tells whether there may be more.
  // False, and nothing started, when copies are not queued or no thread can
  // be had. The work may run until EndSideWork() returns.
  bool SideWork(std::function<bool()> work);
  void EndSideWork();

  // Sprites onto a raster image are blended straight into its pixels with the
  // arithmetic of Qt's own copy (premultiplied source over), which saves the
  // painter's work per copy; false makes every copy go through the painter
  // (tests compare the two).
  static inline bool directCopies = true;
  // Paints whose copies went straight into the image's pixels (tests tell the two roads apart).
  static inline long directPaints = 0;
  // Queued copies handed to the second thread at a time (tests set it low to
  // send small pictures there too).
  static inline size_t batchSize = 2048;
  // Paints whose copies a second thread made.
  static inline long threadedPaints = 0;
  // Waits for the second thread in which the waiting thread made some of the copies itself.
  static inline long sharedWaits = 0;
  // Walks of at least this many screen atoms work the sprite keys of their
  // plain balls and bond halves out on a second core, a little ahead of the
  // walk itself (tests set it low, or high to keep the walk alone).
  static inline int keysAheadFrom = 20000;
  // Walks whose keys were worked out ahead.
  static inline long keysAheadPaints = 0;

 private:
  static constexpr int kMargin = 2;      // room for antialiased edges
  static constexpr int kMaxSide = 256;   // larger shapes are painted
  static constexpr size_t kMaxSprites = 4096;
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = 1469598103934665603ULL;
      for (uint32_t w : k) h = (h ^ w) * 1099511628211ULL;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  // Keys compared word by word without a call: every atom and bond half looks
  // its sprite up, and the library's byte comparison took a tenth of a repaint.
  // Words, not wider loads: the key was just stored word by word, and a wider
  // load of it waits for the stores to reach the cache.
  static bool SameKey(const Key& a, const Key& b) {
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k]) return false;
    return true;
  }
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const { return SameKey(a, b); }
  };
  struct Sprite {
    QImage image;
    // Per row, the first and one past the last pixel that is not clear.
    std::vector<uint16_t> spans;
    // The finished image's pixels and size, read by every copy without a call.
    const uint32_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;  // stride in pixels
  };
  struct Entry {
    int uses = 0;
    Sprite sprite;
  };
  struct Recent;
  // The sprite of the key if it has one: first among those found lately.
  const Sprite* Find(const Key& key, size_t hash) {
    if (!usable_) return nullptr;
    Recent& recent = recent_[hash & (kRecent - 1)];
    if (recent.sprite && recent.hash == hash && SameKey(recent.key, key)) return recent.sprite;
    return FindKept(key, hash, recent);
  }
  const Sprite* FindKept(const Key& key, size_t hash, Recent& recent);
  // Counts the use; true when the shape earns a sprite (its second use).
  bool Wanted(const Key& key, const QRect& area);
  Sprite& Make(const Key& key, const QRect& area);
  static void FindSpans(Sprite& sprite);
  void Blit(const Sprite& sprite, QPoint at);

  // The painter's state the direct copies were set up for is still in force.
  bool SameState() const;
  // Copies into the image's rows firstRow to endRow (one past) alone.
  void CopyInto(const Sprite& sprite, QPoint at, int firstRow = INT_MIN, int endRow = INT_MAX) const;

  struct Copy {
    const Sprite* sprite;
    QPoint at;
  };
  class Worker;
  bool StartWorker();
  void HandOn();

  QPainter& painter_;
  bool usable_ = false;
  long paintedDirectly_ = 0;
  // Direct copies: the painter's image, the device offset of its whole-pixel
  // translation, the parts of the image it may paint, and the state it had.
  QImage* target_ = nullptr;
  QPoint offset_;
  // The parts of the image it may paint, as edges (right and bottom one past),
  // and the image's pixels.
  struct Box {
    int left, top, right, bottom;
  };
  std::vector<Box> boxes_;
  uint32_t* pixels_ = nullptr;
  int stride_ = 0;  // in pixels
  qreal worldDx_ = 0, worldDy_ = 0;
  std::unordered_map<Key, Entry, KeyHash, KeyEqual> entries_;
  // Queued copies: the painter's state is checked once after each flush, as
  // the caller changes nothing that matters to the copies in between.
  bool queue_ = false;
  int stateKnown_ = -1;  // -1 not checked, 0 differs, 1 the same
  std::vector<Copy> pending_;
  std::unique_ptr<Worker> worker_;
  bool handedOn_ = false;  // some copies went to the worker
  // The row from which a wait for the worker copies on the waiting thread
  // (INT_MAX: none, the image is small).
  int middle_ = INT_MAX;
  static constexpr int kSharedRows = 32;
  // The sprites found lately, by a few bits of their key's hash: neighbouring
  // atoms and bonds mostly share a handful.
  static constexpr size_t kRecent = 512;
  struct Recent {
    size_t hash = 0;
    Key key{};
    const Sprite* sprite = nullptr;
  };
  std::vector<Recent> recent_ = std::vector<Recent>(kRecent);
};
