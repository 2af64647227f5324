#pragma once
// The parse cache's bytes are made on the reading thread (the values of large
// items on helper threads) and put on disk by a thread of the library's own,
// so that a first read does not wait for the disk. That thread writes each
// piece as soon as it is made and frees it: a cache of hundreds of megabytes
// is never whole in memory beside the blocks it was made from. It writes the
// files in the order they were handed over: a data file's cache then never
// lands before the cache of the dictionary it was read against, whose stamp it
// must postdate.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cif/CifCacheFormat.h"

class CifItemValue;

struct CifCacheJob {
  struct Piece {
    CifCacheBytes bytes;
    // The item whose block this piece is to hold; null for a piece of records.
    const ReVarCifArray<CifItemValue>* values = nullptr;
    bool ready = true;
  };
  int fd = -1;             // the open temporary file, which the writer closes
  std::string temporary;   // its name
  std::string target;      // the cache file it becomes
  std::vector<Piece> pieces;  // the bytes, in order

  // Between the makers of the blocks and the writer.
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t pending = 0;  // bytes of blocks made and not yet written
  std::size_t writing = 0;  // the piece the writer writes or waits for
  bool failed = false;      // no cache file comes of it: makers stop
  bool unbounded = false;   // no writer thread: blocks are all made first
};

// Hands a cache file to the writing thread, which writes each piece once it is
// ready, then closes the file and renames it, or removes it and notes the
// failure. False when no thread can be had: the caller then makes every piece
// and calls CifCacheWriteNow.
bool CifCacheSubmit(std::shared_ptr<CifCacheJob> job);
void CifCacheWriteNow(CifCacheJob& job);
// Waits until every cache file handed over has been written or has failed.
void CifCacheWaitForWriter();
// The cache files whose writes failed since the last call.
std::vector<std::string> CifCacheTakeFailures();
