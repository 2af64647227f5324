#include "crystal/TCrystalViewSprites.h"

#include <QPaintEngine>
#include <QRegion>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/Parts.h"

// The second thread of queued copies: batches done in the order handed on.
// A wait for them shares out those not yet begun: the waiting thread copies
// into the image's lower rows, the worker into the upper, so that both cores
// copy and each pixel still gets its copies in order.
class TSpriteCache::Worker {
 public:
  explicit Worker(const TSpriteCache& cache) : cache_(cache), running_([this] { Run(); }) {}
  ~Worker() {
    EndSide();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      signals_.fetch_add(1, std::memory_order_release);
    }
    work_.notify_all();
    running_.wait();
  }
  void Hand(std::vector<Copy>&& batch) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batches_.push_back(std::make_shared<const std::vector<Copy>>(std::move(batch)));
      ++handed_;
      signals_.fetch_add(1, std::memory_order_release);
    }
    work_.notify_one();
  }
  // Work taken while no batch waits, one unit at a time: side() does a unit
  // and tells whether there may be more. Batches go first.
  void Side(std::function<bool()> side) {
    EndSide();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      side_ = std::move(side);
      sideOn_.store(true, std::memory_order_release);
    }
    work_.notify_one();
  }
  // Returns when no unit of side work runs, nor will.
  void EndSide() {
    std::unique_lock<std::mutex> lock(mutex_);
    sideOn_.store(false, std::memory_order_relaxed);
    const auto idle = [&] { return !sideBusy_.load(std::memory_order_acquire); };
    WatchThenWait(lock, done_, idle, idle);
    side_ = nullptr;
  }
  // Returns when every batch handed on is done; the rows from `middle` on of
  // those not yet begun are copied on this thread (none with INT_MAX).
  void Wait(int middle) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (middle != INT_MAX && !batches_.empty()) {
      const std::vector<Batch> shared(batches_.begin(), batches_.end());
      split_ = {handed_ - static_cast<long>(shared.size()), middle};
      ++sharedWaits;
      // The batch the worker has begun reaches every row: it ends first.
      AwaitFinished(lock, split_.from);
      lock.unlock();
      for (const Batch& batch : shared)
        for (const Copy& c : *batch) cache_.CopyInto(*c.sprite, c.at, middle, INT_MAX);
      lock.lock();
    }
    AwaitFinished(lock, handed_);
    split_ = Split();
  }

 private:
  using Batch = std::shared_ptr<const std::vector<Copy>>;
  // Batches from `from` on are the worker's above `row` alone.
  struct Split {
    long from = std::numeric_limits<long>::max();
    int row = INT_MAX;
  };

  // Until `count` batches are finished; the lock is held on the call and on the return.
  void AwaitFinished(std::unique_lock<std::mutex>& lock, long count) {
    WatchThenWait(
        lock, done_, [&] { return finishedSeen_.load(std::memory_order_acquire) >= count; },
        [&] { return finished_ >= count; });
  }

  void Run() {
    for (;;) {
      Batch batch;
      int bottom = INT_MAX;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Watched for: a batch not yet begun, side work, or the stop (started_ is this thread's own).
        WatchThenWait(
            lock, work_,
            [&] { return signals_.load(std::memory_order_acquire) > started_ || sideOn_.load(std::memory_order_acquire); },
            [&] { return stop_ || !batches_.empty() || sideOn_.load(std::memory_order_relaxed); });
        if (batches_.empty()) {
          if (!sideOn_.load(std::memory_order_relaxed)) return;
          sideBusy_.store(true, std::memory_order_relaxed);
        } else {
          batch = std::move(batches_.front());
          batches_.pop_front();
          if (started_++ >= split_.from) bottom = split_.row;
        }
      }
      if (!batch) {
        // One unit of the side work, with the lock let go: copies handed on meanwhile wait for it.
        const bool more = side_();
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (!more) sideOn_.store(false, std::memory_order_relaxed);
          sideBusy_.store(false, std::memory_order_release);
        }
        done_.notify_all();
        continue;
      }
      for (const Copy& c : *batch) cache_.CopyInto(*c.sprite, c.at, INT_MIN, bottom);
      batch.reset();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        finishedSeen_.store(finished_, std::memory_order_release);
      }
      done_.notify_all();
    }
  }

  const TSpriteCache& cache_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Batch> batches_;  // not yet begun
  long handed_ = 0, started_ = 0, finished_ = 0;
  Split split_;
  bool stop_ = false;
  // What a watching thread looks at before it sleeps (set under the mutex):
  // the batches handed on plus one for the stop, and the batches finished.
  std::atomic<long> signals_{0}, finishedSeen_{0};
  // Side work: given and not ended (set under the mutex); a unit of it runs.
  std::function<bool()> side_;
  std::atomic<bool> sideOn_{false}, sideBusy_{false};
  Beside<void> running_;  // last: starts when the rest is ready
};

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

  // Direct copies need a plain 32-bit image of this process's own, painted
  // straight (no pending work in the engine) and clipped to rectangles.
  if (!directCopies || !engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image) return;
  auto* image = static_cast<QImage*>(engine->paintDevice());
  if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) return;
  if (!image->isDetached() || image->isNull() || image->devicePixelRatioF() != 1.0) return;
  if (painter.hasClipping()) return;  // a clip set later could not be told from this one
  QRegion allowed(image->rect());
  const QRegion system = engine->systemClip();
  if (!system.isEmpty()) allowed &= system;
  int top = INT_MAX, bottom = INT_MIN;
  for (const QRect& r : allowed) {
    boxes_.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    top = std::min(top, r.top());
    bottom = std::max(bottom, r.bottom() + 1);
  }
  // Rows enough to share the copies of a wait out between two threads.
  if (bottom - top >= 2 * kSharedRows) middle_ = top + (bottom - top) / 2;
  offset_ = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  const QTransform& world = painter.worldTransform();
  if (world.type() > QTransform::TxTranslate) return;
  worldDx_ = world.dx();
  worldDy_ = world.dy();
  target_ = image;
  // The image's memory without a detach: it is this painter's alone (checked).
  pixels_ = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image->constBits()));
  stride_ = static_cast<int>(image->bytesPerLine() / 4);
  ++directPaints;
}

TSpriteCache::~TSpriteCache() { Flush(); }

void TSpriteCache::QueueCopies(bool on) {
  static const bool cores = UsableCores() > 1;
  if (!on) Flush();
  queue_ = on && cores;
}

void TSpriteCache::Flush() {
  stateKnown_ = -1;
  if (worker_) worker_->Wait(middle_);
  for (const Copy& c : pending_) CopyInto(*c.sprite, c.at);
  pending_.clear();
}

bool TSpriteCache::StartWorker() {
  if (worker_) return true;
  try {
    worker_ = std::make_unique<Worker>(*this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TSpriteCache::HandOn() {
  if (!StartWorker()) {
    // No thread to be had: the copies are made here, as they were asked for.
    queue_ = false;
    Flush();
    return;
  }
  if (!handedOn_) ++threadedPaints;
  handedOn_ = true;
  worker_->Hand(std::move(pending_));
  pending_ = std::vector<Copy>();
  pending_.reserve(batchSize);
}

bool TSpriteCache::SideWork(std::function<bool()> work) {
  if (!queue_ || !StartWorker()) return false;
  worker_->Side(std::move(work));
  return true;
}

void TSpriteCache::EndSideWork() {
  if (worker_) worker_->EndSide();
}

uint32_t TSpriteCache::Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

const TSpriteCache::Sprite* TSpriteCache::FindKept(const Key& key, size_t hash, Recent& recent) {
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.sprite.image.isNull()) return nullptr;
  // Entries stay where they are (node-based map), so the pointer keeps.
  recent.hash = hash;
  recent.key = key;
  recent.sprite = &it->second.sprite;
  return recent.sprite;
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

TSpriteCache::Sprite& TSpriteCache::Make(const Key& key, const QRect& area) {
  Sprite& sprite = entries_[key].sprite;
  sprite.image = QImage(area.width() + 2 * kMargin, area.height() + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
  sprite.image.fill(Qt::transparent);
  return sprite;
}

void TSpriteCache::FindSpans(Sprite& sprite) {
  const QImage& image = sprite.image;
  sprite.spans.assign(2 * static_cast<size_t>(image.height()), 0);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    int first = 0, end = image.width();
    while (first < end && row[first] == 0) ++first;
    while (end > first && row[end - 1] == 0) --end;
    sprite.spans[2 * static_cast<size_t>(y)] = static_cast<uint16_t>(first);
    sprite.spans[2 * static_cast<size_t>(y) + 1] = static_cast<uint16_t>(end);
  }
  sprite.bits = reinterpret_cast<const uint32_t*>(image.constBits());
  sprite.width = image.width();
  sprite.height = image.height();
  sprite.stride = static_cast<int>(image.bytesPerLine() / 4);
}

bool TSpriteCache::SameState() const {
  if (painter_.hasClipping() || painter_.opacity() != 1.0 ||
      painter_.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QTransform& world = painter_.worldTransform();
  return world.type() <= QTransform::TxTranslate && world.dx() == worldDx_ && world.dy() == worldDy_;
}

void TSpriteCache::Blit(const Sprite& sprite, QPoint at) {
  if (target_ && queue_) {
    if (stateKnown_ < 0) stateKnown_ = SameState() ? 1 : 0;
    if (stateKnown_ > 0) {
      // Written field by field where it goes: a copy built aside and moved in
      // whole is read back wider than it was written, which stalls each copy.
      Copy& copy = pending_.emplace_back();
      copy.sprite = &sprite;
      copy.at = at;
      if (pending_.size() >= batchSize) HandOn();
      return;
    }
    Flush();  // the painter copies, after all queued before
  } else if (target_ && SameState()) {
    return CopyInto(sprite, at);
  }
  painter_.drawImage(at, sprite.image);
}

namespace {

// Qt's byte multiplication of the four channels of x by a / 255, rounded as
// its blending rounds.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  return uint32_t(t) | uint32_t(t >> 24);
}

}  // namespace

void TSpriteCache::CopyInto(const Sprite& sprite, QPoint at, int firstRow, int endRow) const {
  const int left = at.x() + offset_.x(), top = at.y() + offset_.y();
  const int right = left + sprite.width, bottom = top + sprite.height;
  if (bottom <= firstRow || top >= endRow) return;
  for (const Box& clip : boxes_) {
    const int x0 = std::max(left, clip.left), x1 = std::min(right, clip.right);
    const int y0 = std::max(std::max(top, firstRow), clip.top), y1 = std::min(std::min(bottom, endRow), clip.bottom);
    if (x0 >= x1 || y0 >= y1) continue;
    for (int y = y0; y < y1; ++y) {
      const int row = y - top;
      // Only the row's pixels that are not clear: the others leave the image as it is.
      const int from = std::max(x0, left + sprite.spans[2 * static_cast<size_t>(row)]);
      const int to = std::min(x1, left + sprite.spans[2 * static_cast<size_t>(row) + 1]);
      const uint32_t* s = sprite.bits + static_cast<ptrdiff_t>(row) * sprite.stride - left;
      uint32_t* d = pixels_ + static_cast<ptrdiff_t>(y) * stride_;
      for (int x = from; x < to; ++x) {
        const uint32_t p = s[x];
        if (p >= 0xff000000u) d[x] = p;
        else if (p) d[x] = p + ByteMul(d[x], (~p) >> 24);
      }
    }
  }
}
