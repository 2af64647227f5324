/*
 * Puts cache jobs on disk from one background thread. CifCacheSubmit queues a job, Loop takes jobs
 * in the order they came, and Run writes a job's pieces to its temporary file and renames that to
 * the target. Two locks divide the state: the Writer's guards the queue and the failure list, the
 * job's guards what Run shares with the makers of its pieces.
 */
#include "cif/CifCacheWriter.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// One write may take part of the bytes: if 4 of 10 go out, the loop carries on with the other 6. A
// result of 0 counts as a failure, since retrying it could loop forever.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the pieces as they become ready, freeing each once written; true
// when the cache file is in place.
bool Run(CifCacheJob& job) {
  bool ok = true;
  for (std::size_t i = 0; ok && i < job.pieces.size(); ++i) {
    CifCacheJob::Piece& piece = job.pieces[i];
    {
      std::unique_lock<std::mutex> lock(job.mutex);
      job.writing = i;
      job.changed.notify_all();  // the maker of this piece may go over the budget
      job.changed.wait(lock, [&] { return piece.ready || job.failed; });
      if (job.failed) {
        ok = false;
        break;
      }
    }
    ok = WriteAll(job.fd, piece.bytes.data, piece.bytes.size);
    // Taken before Release sets the size to 0. Pieces of records are not counted in pending and
    // take nothing off it.
    std::size_t written = piece.values ? piece.bytes.size : 0;
    piece.bytes.Release();
    std::lock_guard<std::mutex> lock(job.mutex);
    job.pending -= written;
    if (!ok) job.failed = true;  // the makers stop
    job.changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.writing = job.pieces.size();
    job.changed.notify_all();
  }
  // The close stands first in the expression so that the descriptor is closed after a failed write
  // too. Renaming after it keeps a half-written file from appearing under the target name.
  ok = (::close(job.fd) == 0) && ok;
  if (ok && std::rename(job.temporary.c_str(), job.target.c_str()) == 0) return true;
  std::remove(job.temporary.c_str());
  return false;
}

class Writer {
 public:
  ~Writer() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
  }

  bool Submit(std::shared_ptr<CifCacheJob> job) {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (!_thread.joinable()) {
        try {
          _thread = std::thread(&Writer::Loop, this);
        } catch (const std::system_error&) {
          return false;
        }
        // Writes still pending when the application object goes are finished
        // first: its cache folder may go right after it.
        if (!_postRoutine) {
          qAddPostRoutine(&CifCacheWaitForWriter);
          _postRoutine = true;
        }
      }
      _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
  }

  void Failed(const std::string& target) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failures.push_back(target);
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(_mutex);
    // An empty queue is not enough: Loop takes a job off it before writing, and _busy covers that
    // time.
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
  }

  std::vector<std::string> TakeFailures() {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::exchange(_failures, {});
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
      _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
      if (_jobs.empty()) return;  // stopping, and nothing is left to write
      std::shared_ptr<CifCacheJob> job = std::move(_jobs.front());
      _jobs.pop_front();
      _busy = true;
      lock.unlock();
      bool ok = Run(*job);
      lock.lock();
      // Noted before _busy falls, so a caller back from Wait finds the failure in TakeFailures.
      if (!ok) _failures.push_back(job->target);
      _busy = false;
      if (_jobs.empty()) _idle.notify_all();
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake, _idle;
  std::deque<std::shared_ptr<CifCacheJob>> _jobs;
  std::vector<std::string> _failures;
  bool _busy = false;
  bool _stop = false;
  bool _postRoutine = false;
  std::thread _thread;
};

Writer& TheWriter() {
  static Writer writer;
  return writer;
}

}  // namespace

bool CifCacheSubmit(std::shared_ptr<CifCacheJob> job) { return TheWriter().Submit(std::move(job)); }
// Runs on the caller's thread, where a piece that is not ready would be waited for: the pieces
// must be made beforehand.
void CifCacheWriteNow(CifCacheJob& job) {
  if (!Run(job)) TheWriter().Failed(job.target);
}
void CifCacheWaitForWriter() { TheWriter().Wait(); }
std::vector<std::string> CifCacheTakeFailures() { return TheWriter().TakeFailures(); }
