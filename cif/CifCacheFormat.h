#pragma once
// Shared limits of the parse-cache record readers, and the number and text
// writers and readers of the records that occur once per value (the formatted
// stream calls cost more than the rest of a read).

#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "cif/CifArray.h"

class CifItemValue;

// A stored count is believed only when it is not negative and not absurdly large;
// a damaged cache then fails to load instead of allocating without bound.
inline bool CifCacheCountOk(int n) { return n >= 0 && n <= 200000000; }
// How many slots to reserve before reading n stored elements: the stored count,
// up to a bound past which ordinary growth takes over.
inline unsigned int CifCacheReserveCount(int n) { return n < 65536 ? static_cast<unsigned int>(n) : 65536u; }

// Reads count stored elements into the array, each read into a scratch element
// that the array then adopts; false at the first element that does not read.
template <class T>
bool CifCacheReadElements(FILE* f, int count, ReVarCifArray<T>* into) {
  into->Reserve(CifCacheReserveCount(count));
  T scratch;
  for (int i = 0; i < count; ++i) {
    scratch.DeleteElement();
    if (!scratch.PermanentRead(f)) return false;
    into->Adopt(scratch);
  }
  return true;
}

// Appends the decimal form of v ("%d" / "%ld"); p needs room for 21 characters.
inline char* CifCachePutNumber(char* p, long long v) { return std::to_chars(p, p + 21, v).ptr; }

inline void CifCachePut(FILE* f, const char* from, const char* to) {
  fwrite_unlocked(from, 1, static_cast<std::size_t>(to - from), f);
}

// Reads a number as "%d" does: blanks skipped, an optional sign, then digits.
// With skipAfter the blanks after it are consumed too ("%d ").
inline bool CifCacheGetNumber(FILE* f, int* out, bool skipAfter) {
  int c = getc_unlocked(f);
  while (c != EOF && std::isspace(c)) c = getc_unlocked(f);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = getc_unlocked(f);
  }
  if (c == EOF || !std::isdigit(c)) return false;
  long long v = 0;
  while (c != EOF && std::isdigit(c)) {
    if (v < 10000000000LL) v = v * 10 + (c - '0');
    c = getc_unlocked(f);
  }
  if (skipAfter)
    while (c != EOF && std::isspace(c)) c = getc_unlocked(f);
  if (c != EOF) ungetc(c, f);
  *out = static_cast<int>(negative ? -v : v);
  return true;
}

// Bytes gathered in memory, in the arrays' storage (large ones in whole
// large pages, which fault in a page per 2 MB); growing leaves the new room
// unwritten, so pages never written are never touched.
class CifCacheBytes {
 public:
  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;

  CifCacheBytes() = default;
  CifCacheBytes(CifCacheBytes&& o) noexcept : data(o.data), size(o.size), capacity(o.capacity) {
    o.data = nullptr;
    o.size = o.capacity = 0;
  }
  CifCacheBytes& operator=(CifCacheBytes&& o) noexcept {
    if (this != &o) {
      Release();
      std::swap(data, o.data);
      std::swap(size, o.size);
      std::swap(capacity, o.capacity);
    }
    return *this;
  }
  CifCacheBytes(const CifCacheBytes&) = delete;
  CifCacheBytes& operator=(const CifCacheBytes&) = delete;
  ~CifCacheBytes() { Release(); }

  // Makes room for more bytes at the end and returns where they go.
  char* Extend(std::size_t more);
  void Release();
};

// The values of one item as one binary block (CifCacheColumns.cpp), after a
// line holding their count. A read needs that count; false when the block is
// damaged, cut short, or claims more than the file holds.
void CifCacheWriteValues(FILE* f, const ReVarCifArray<CifItemValue>& values);
bool CifCacheReadValues(FILE* f, int count, ReVarCifArray<CifItemValue>* values);
// Appends the block of values; false, with nothing appended, when one of them
// is a matrix: those are written a record per value instead.
bool CifCacheAppendValues(CifCacheBytes* out, const ReVarCifArray<CifItemValue>& values);
void CifCacheWriteMatrixValues(FILE* f, const ReVarCifArray<CifItemValue>& values);
// A cache write in progress on this thread may take a large item's values to
// make its block later, with others at once (CifCache.cpp); true when taken.
bool CifCacheDeferValues(FILE* f, const ReVarCifArray<CifItemValue>& values);
// Frees the room the writer keeps between items; called when a cache write ends.
void CifCacheReleaseScratch();
