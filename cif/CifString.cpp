#include "cif/CifString.h"

#include <sys/mman.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cif/CifArray.h"
#include "cif/CifCacheFormat.h"
#include "cif/CifNumber.h"

// ---- StrRep ----

namespace {
// Every buffer record comes after a header holding the size of the storage
// block it lies in (0: an ordinary heap block). Buffers from 64 kB on (a
// file's text, the chunks of a text pool) are blocks of CifStorage, which a
// thread reuses warm and maps from 2 MB on.
constexpr std::size_t kRepHeader = 16;  // keeps the record 16-byte aligned

// Room for a record of total bytes; fresh is set when the room is new mapped
// memory (and so reads as zeros). Without mayMap it lies on the heap.
void* AllocateRep(std::size_t total, bool* fresh, bool mayMap = true) {
  std::size_t bytes = total + kRepHeader;
  *fresh = false;
  char* p = nullptr;
  std::size_t length = 0;
  if (mayMap && bytes >= CifStorage::kPooledBytes) {
    p = static_cast<char*>(CifStorage::Allocate(bytes, fresh));
    length = bytes;
  } else {
    p = static_cast<char*>(::operator new(bytes));
  }
  std::memcpy(p, &length, sizeof length);
  return p + kRepHeader;
}

void* AllocateRep(std::size_t total, bool mayMap = true) {
  bool fresh;
  return AllocateRep(total, &fresh, mayMap);
}

void FreeRep(void* record) {
  if (!record) return;
  char* p = static_cast<char*>(record) - kRepHeader;
  std::size_t length;
  std::memcpy(&length, p, sizeof length);
  if (length)
    CifStorage::Release(p, length);
  else
    ::operator delete(p);
}
}  // namespace

void* StrRep::operator new(std::size_t size, unsigned int extra) {
  std::size_t total = size + extra;
  bool fresh;
  void* p = AllocateRep(total, &fresh);
  if (!fresh) std::memset(p, 0, total);
  return p;
}

void StrRep::operator delete(void* p) { FreeRep(p); }
void StrRep::operator delete(void* p, unsigned int) { FreeRep(p); }

namespace {
const unsigned int kMaxCapacity = 0xFFFFFFF0u;

unsigned int RoundUp(unsigned long long size, int increment) {
  if (size < 1) size = 1;
  if (increment > 0) {
    unsigned long long inc = static_cast<unsigned long long>(increment);
    size = (size + inc - 1) / inc * inc;
  }
  if (size > kMaxCapacity) size = kMaxCapacity;
  return static_cast<unsigned int>(size);
}

// A fresh zero-filled buffer of size bytes, bound once.
StrRep* NewRep(unsigned int size, int increment) {
  if (size < 1) size = 1;
  StrRep* rep = new (size) StrRep;
  rep->_count = 1;
  rep->_capacity = size - 1;
  rep->_increment = increment;
  return rep;
}

// A fresh buffer of size bytes holding the n characters at s (n < size), the
// rest zero: the same content as NewRep and a copy, without writing it twice.
StrRep* NewRepOf(const char* s, unsigned int n, unsigned int size, int increment) {
  std::size_t total = sizeof(StrRep) + size;
  char* p = static_cast<char*>(AllocateRep(total));
  StrRep* rep = ::new (p) StrRep;
  rep->_count = 1;
  rep->_capacity = size - 1;
  rep->_increment = increment;
  std::size_t head = offsetof(StrRep, _chars);
  if (n) std::memcpy(p + head, s, n);
  std::memset(p + head + n, 0, total - head - n);
  return rep;
}

// An empty string of fixed capacity (increment 0) binds a buffer of its own kind.
StrRep gFixedEmptyRep = {-1, 0, 0, {0}};

StrRep* EmptyRep(int increment = 1) { return increment == 0 ? &gFixedEmptyRep : &gCifEmptyRep; }

void Release(StrRep* rep) {
  if (rep && rep->_count > 0 && --rep->_count == 0) delete rep;
}

void Retain(StrRep* rep) {
  if (rep->_count > 0) ++rep->_count;
}

inline int SignedUpper(const char* text, unsigned int length, unsigned int i) {
  if (i >= length) return 0;
  return static_cast<signed char>(std::toupper(static_cast<unsigned char>(text[i])));
}

int CompareNoCaseText(const char* a, unsigned int la, const char* b, unsigned int lb, unsigned int n) {
  unsigned int m = la > lb ? la : lb;
  unsigned int limit = m < n ? m : n;
  for (unsigned int i = 0; i < limit; ++i) {
    int ca = SignedUpper(a, la, i), cb = SignedUpper(b, lb, i);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;  // past the longer length both sides read as the terminating zero
}

bool Overlaps(const char* p, const StrRep* rep, unsigned int capacity) {
  if (!p || !rep) return false;
  const char* begin = rep->_chars;
  return p >= begin && p <= begin + capacity;
}
}  // namespace

// ---- construction and release ----

StrRep gCifEmptyRep = {-1, 0, 1, {0}};

void CifString::FreeRep(StrRep* rep) { delete rep; }

void CifString::BindRep(StrRep* rep) {
  _text = rep->_chars;
  _repOffset = kOwnOffset;
}

CifString::CifString(unsigned int size, int increment) : _length(0) {
  unsigned int s = RoundUp(size, increment);
  BindRep(s <= 1 ? EmptyRep(increment) : NewRep(s, increment));
}

CifString::CifString(const char* s, int increment)
    : CifString(s, s ? static_cast<unsigned int>(std::strlen(s)) : 0u, increment) {}

CifString::CifString(const char* s, unsigned int n, int increment) : _length(0) {
  if (!s) n = 0;
  unsigned int size = RoundUp(static_cast<unsigned long long>(n) + 1, increment);
  if (size <= 1) {
    BindRep(EmptyRep(increment));
  } else {
    // The text may be longer than the largest buffer: the part that fits.
    unsigned int capacity = size - 1;
    _length = n < capacity ? n : capacity;
    BindRep(NewRepOf(s, _length, size, increment));
  }
}

CifString CifString::Unfilled(unsigned int size) {
  CifString s;
  size = RoundUp(size, 1);
  if (size <= 1) return s;
  void* p = AllocateRep(sizeof(StrRep) + size);
  StrRep* rep = ::new (p) StrRep;
  rep->_count = 1;
  rep->_capacity = size - 1;
  rep->_increment = 1;
  s.BindRep(rep);
  s._text[0] = 0;
  return s;
}

void CifString::EndFill(unsigned int n) {
  unsigned int capacity = Capacity();
  if (n > capacity) n = capacity;
  _length = n;
  if (capacity == 0) return;  // the shared empty buffer is never written
  std::memset(_text + n, 0, static_cast<std::size_t>(capacity) - n + 1);
}

CifString::CifString(const CifString& o) : _text(o._text), _length(o._length), _repOffset(o._repOffset) {
  Retain(Rep());
}

CifString::CifString(const CifString& o, unsigned int start, unsigned int count, int increment)
    : CifString(1u, increment) {
  if (start > o._length) start = o._length;
  unsigned int n = (count > o._length - start) ? o._length - start : count;
  InsReplAt(0, o._text + start, n, 1);
}

CifString& CifString::operator=(const CifString& o) {
  if (this == &o) return *this;
  NewBinding(o);
  _text = o._text;
  _length = o._length;
  _repOffset = o._repOffset;
  return *this;
}

CifString& CifString::operator=(const char* s) {
  if (!s) {
    Clear();
    return *this;
  }
  if (Overlaps(s, Rep(), Capacity()) || !Owned()) {
    // Shared (or own) text: a fresh buffer of the exact size.
    CifString fresh(s, static_cast<unsigned int>(std::strlen(s)), 1);
    return *this = fresh;
  }
  EnsureUnique();
  _length = 0;
  _text[0] = 0;
  InsReplAt(0, s, static_cast<unsigned int>(std::strlen(s)), 1);
  return *this;
}

unsigned int CifString::Copy(const CifString* o) {
  if (!o) return 0;
  if (o == this) return _length;
  CifString keep(*o);  // holds the source's characters even when both share this buffer
  if (Rep() == keep.Rep()) {
    // Sharing: a private empty buffer first, then the text.
    CifString fresh;
    *this = fresh;
  }
  EnsureUnique();
  _length = 0;
  _text[0] = 0;
  return InsReplAt(0, keep._text, keep._length, 1);
}

CifString CifString::Clone() const {
  CifString r(Capacity() + 1, Increment());
  r.InsReplAt(0, _text, _length, 1);
  return r;
}

// ---- sharing ----

void CifString::Bind(const CifString& o) {
  StrRep* rep = o.Rep();
  BindRep(rep);
  Retain(rep);
}

void CifString::Unbind() {
  Release(Rep());
  BindRep(EmptyRep());
  _length = 0;
}

void CifString::NewBinding(const CifString& o) {
  StrRep* old = Rep();
  if (old == o.Rep()) return;
  Bind(o);
  Release(old);
}

int CifString::EnsureUnique() {
  if (Owned()) return 1;
  // A private copy: capacity max(length, 2) and increment 2, or an empty one
  // of capacity 0 and increment 1.
  unsigned int capacity = _length == 0 ? 0 : (_length > 2 ? _length : 2);
  StrRep* fresh = NewRep(capacity + 1, _length == 0 ? 1 : 2);
  if (_length) std::memcpy(fresh->_chars, _text, _length);
  fresh->_chars[_length] = 0;
  Release(Rep());
  BindRep(fresh);
  return 1;
}

int CifString::Alloc(unsigned int size, int increment) {
  if (size < 1) size = 1;
  StrRep* old = Rep();
  BindRep(NewRep(size, increment));
  Release(old);
  _length = 0;
  return 1;
}

int CifString::Realloc(unsigned int size, int keep) {
  int increment = Increment();
  if (increment == 0) return 0;
  if (size < 1) size = 1;
  StrRep* fresh = NewRep(size, increment);
  unsigned int capacity = size - 1;
  unsigned int length = 0;
  if (keep) {
    length = _length < capacity ? _length : capacity;
    std::memcpy(fresh->_chars, _text, length);
  }
  fresh->_chars[length] = 0;
  Release(Rep());
  BindRep(fresh);
  _length = length;
  return 1;
}

// ---- editing ----

void CifString::Grow(unsigned int need) {
  int increment = Increment();
  unsigned long long inc = increment > 0 ? static_cast<unsigned long long>(increment) : 1ull;
  unsigned long long step = need > 2 * inc ? need : 2 * inc;
  step = (step + inc - 1) / inc * inc;
  if (increment < (1 << 29)) increment *= 2;
  unsigned long long capacity = static_cast<unsigned long long>(Capacity()) + step;
  if (capacity > kMaxCapacity - 1) capacity = kMaxCapacity - 1;
  StrRep* fresh = NewRep(static_cast<unsigned int>(capacity + 1), increment);
  std::memcpy(fresh->_chars, _text, _length);
  fresh->_chars[_length] = 0;
  Release(Rep());
  BindRep(fresh);
}

unsigned int CifString::InsReplAt(unsigned int pos, const char* src, unsigned int n, int insert) {
  if (!src || n == 0) return 0;
  std::string keep;
  if (Overlaps(src, Rep(), Capacity()) || (!Owned() && src >= _text && src <= _text + _length)) {
    keep.assign(src, n);
    src = keep.data();
  }
  EnsureUnique();
  if (insert) {
    unsigned int free = Capacity() - _length;
    if (n > free && Increment() != 0) Grow(n - free);
    unsigned int room = Capacity() - _length;
    unsigned int k = n < room ? n : room;
    if (k == 0) return 0;
    if (pos < _length)
      std::memmove(_text + pos + k, _text + pos, _length - pos);
    else
      pos = _length;
    std::memcpy(_text + pos, src, k);
    _length += k;
    _text[_length] = 0;
    return k;
  }
  unsigned int p = pos < _length ? pos : _length;
  unsigned int room = Capacity() - p;
  unsigned int k = n < room ? n : room;
  std::memmove(_text + p, src, k);
  if (p + k > _length) _length = p + k;
  _text[_length] = 0;
  return k;
}

unsigned int CifString::DeleteAt(unsigned int pos, unsigned int n) {
  if (n == 0 || pos >= _length) return 0;
  EnsureUnique();
  unsigned int end = (n > _length - pos) ? _length : pos + n;
  std::memmove(_text + pos, _text + end, _length - end);
  unsigned int removed = end - pos;
  _length -= removed;
  _text[_length] = 0;
  return removed;
}

void CifString::Fill(const char* pattern, unsigned int n, unsigned int start, unsigned int count) {
  if (!pattern || n == 0 || Capacity() == 0) return;
  EnsureUnique();
  unsigned int capacity = Capacity();
  if (capacity == 0) return;
  if (count == 0) count = capacity;
  if (start >= capacity) start = capacity - 1;
  unsigned int run = count < capacity - start ? count : capacity - start;
  for (unsigned int i = 0; i < run; ++i) _text[start + i] = pattern[i % n];
  _length = start + run;
  _text[_length] = 0;  // kept terminated: the buffer always has room for it
}

void CifString::ClearShared() {
  EnsureUnique();
  _length = 0;
  _text[0] = 0;
}

void CifString::RemoveBlanks() {
  unsigned int out = 0;
  bool unique = false;
  for (unsigned int i = 0; i < _length; ++i) {
    char c = _text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!unique) {
        EnsureUnique();
        unique = true;
      }
      continue;
    }
    if (unique) _text[out] = c;
    ++out;
  }
  if (unique) {
    _length = out;
    _text[_length] = 0;
  }
}

void CifString::ToLower() {
  EnsureUnique();
  for (unsigned int i = 0; i < _length; ++i)
    _text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(_text[i])));
}

void CifString::ToUpper() {
  EnsureUnique();
  for (unsigned int i = 0; i < _length; ++i)
    _text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(_text[i])));
}

unsigned int CifString::LineCount() const {
  unsigned int n = 0;
  for (unsigned int i = 0; i < _length; ++i)
    if (_text[i] == '\n') ++n;
  return n;
}

CifString& CifString::operator+=(long v) {
  char buffer[80];
  int n = std::snprintf(buffer, sizeof buffer, "%ld", v);
  InsReplAt(_length, buffer, static_cast<unsigned int>(n), 1);
  return *this;
}

CifString& CifString::operator+=(int v) {
  char buffer[80];
  int n = std::snprintf(buffer, sizeof buffer, "%d", v);
  InsReplAt(_length, buffer, static_cast<unsigned int>(n), 1);
  return *this;
}

CifString& CifString::operator+=(double v) {
  char buffer[400];
  int n = CifFormatReal(buffer, sizeof buffer, v);
  InsReplAt(_length, buffer, static_cast<unsigned int>(n), 1);
  return *this;
}

CifString& CifString::operator+=(const char* s) {
  if (s) InsReplAt(_length, s, static_cast<unsigned int>(std::strlen(s)), 1);
  return *this;
}

CifString& CifString::operator+=(char c) {
  if (Owned() && _length < Rep()->_capacity) {  // the common case of the tokenizer
    _text[_length++] = c;
    _text[_length] = 0;
    return *this;
  }
  InsReplAt(_length, &c, 1, 1);
  return *this;
}

CifString& CifString::operator+=(const CifString& s) {
  if (&s == this) {
    CifString keep(s._text, s._length, 1);
    InsReplAt(_length, keep._text, keep._length, 1);
  } else {
    InsReplAt(_length, s._text, s._length, 1);
  }
  return *this;
}

char& CifString::operator[](unsigned int i) {
  EnsureUnique();
  return _text[CheckIndex(i)];
}

unsigned int CifString::CheckIndex(unsigned int i) const {
  if (i < _length) return i;
  unsigned int j = HandleRangeError("CifString", i, _length);
  if (j >= _length) CifThrowRangeError();
  return j;
}

// ---- parse cache ----

void CifString::PermanentWrite(FILE* f) const {
  char head[24];
  char* p = head;
  *p++ = ' ';
  p = CifCachePutNumber(p, static_cast<int>(_length));
  *p++ = ' ';
  CifCachePut(f, head, p);
  if (_length) CifCachePut(f, _text, _text + _length);
  putc_unlocked('\n', f);
}

int CifString::PermanentRead(FILE* f) {
  int length = 0;
  if (!CifCacheGetNumber(f, &length, false)) return 0;
  Clear();
  if (length <= 0) {
    EnsureUnique();
    _length = 0;
    _text[0] = 0;
    return 1;
  }
  if (getc_unlocked(f) != ' ') return 0;
  if (length < 4096) {
    // A short text goes straight into a buffer of its size.
    char small[4096];
    std::size_t got = fread_unlocked(small, 1, static_cast<std::size_t>(length), f);
    *this = CifString(small, static_cast<unsigned int>(got), 1);
    return got == static_cast<std::size_t>(length);
  }
  EnsureUnique();
  _length = 0;
  _text[0] = 0;
  // Read in chunks, so that a damaged length cannot make one huge allocation.
  char chunk[65536];
  unsigned int left = static_cast<unsigned int>(length);
  while (left) {
    std::size_t want = left < sizeof chunk ? left : sizeof chunk;
    std::size_t got = std::fread(chunk, 1, want, f);
    if (got) InsReplAt(_length, chunk, static_cast<unsigned int>(got), 1);
    if (got != want) return 0;
    left -= static_cast<unsigned int>(got);
  }
  return 1;
}

// ---- views and the text pool ----

CifString CifString::ViewOf(StrRep* rep, const char* text, unsigned int n) {
  CifString s;
  s.SetView(rep, text, n);
  return s;
}

void CifString::SetView(StrRep* rep, const char* text, unsigned int n) {
  std::size_t offset = static_cast<std::size_t>(text - reinterpret_cast<const char*>(rep));
  if (offset == kOwnOffset || offset > 0xFFFFFFFFu) {
    // Text at the very start of its buffer would read as a buffer of its own
    // (and an offset past 32 bits cannot be kept): a copy instead.
    *this = CifString(text, n, 1);
    return;
  }
  Retain(rep);
  Release(Rep());
  _text = const_cast<char*>(text);
  _length = n;
  _repOffset = static_cast<unsigned int>(offset);
}

void CifString::SetView(const CifString& o) {
  if (o._length == 0)
    *this = CifString();
  else
    SetView(o.Rep(), o._text, o._length);
}

StrRep* CifString::NewChunk(unsigned int size, bool mayMap) {
  // Not zero-filled: whoever fills it writes every byte a view can reach.
  if (size < 1) size = 1;
  StrRep* rep = ::new (AllocateRep(sizeof(StrRep) + size, mayMap)) StrRep;
  rep->_count = 1;
  rep->_capacity = size - 1;
  rep->_increment = 1;
  rep->_chars[0] = 0;
  return rep;
}

void CifString::ReleaseChunk(StrRep* rep) { Release(rep); }

CifTextPool::CifTextPool(unsigned int chunkSize) : _chunk(nullptr), _used(0), _size(0), _chunkSize(chunkSize) {}

CifTextPool::~CifTextPool() { CifString::ReleaseChunk(_chunk); }

CifString CifTextPool::Make(const char* s, unsigned int n) {
  CifString made;
  MakeInto(&made, s, n);
  return made;
}

void CifTextPool::MakeInto(CifString* into, const char* s, unsigned int n) {
  if (n == 0) {
    *into = CifString();
    return;
  }
  if (n > kMaxCapacity - 2) n = kMaxCapacity - 2;
  if (!_chunk || _size - _used < n + 1) {
    CifString::ReleaseChunk(_chunk);
    // Byte 0 of a chunk is never handed out: a view never begins where its
    // buffer does, which is how a string tells a view from a buffer of its own.
    _size = n + 2 > _chunkSize ? n + 2 : _chunkSize;
    _chunk = CifString::NewChunk(_size, true);
    _used = 1;
    // Each chunk twice the last, up to 4 MB of large pages: a small text
    // keeps small chunks, a large one takes few faults. The sizes stay just
    // under powers of two, so that a chunk and its headers fill its pages.
    const unsigned int kSlack = 64, kMost = (4u << 20) - kSlack;
    if (_chunkSize < kMost) {
      unsigned int next = (_chunkSize + kSlack) * 2 - kSlack;
      _chunkSize = next < kMost ? next : kMost;
    }
  }
  std::memcpy(_chunk->_chars + _used, s, n);
  CommitInto(into, n);
}

void CifTextPool::CommitInto(CifString* into, unsigned int n) {
  if (n == 0) {
    *into = CifString();
    return;
  }
  char* at = _chunk->_chars + _used;
  at[n] = 0;
  _used += n + 1;
  if (!into->IsView() && into->Rep()->_count < 0) {
    // A new value holds the shared empty buffer: nothing to let go of first.
    ++_chunk->_count;
    into->_text = at;
    into->_length = n;
    into->_repOffset = static_cast<unsigned int>(at - reinterpret_cast<char*>(_chunk));
    return;
  }
  into->SetView(_chunk, at, n);
}

// ---- free functions ----

CifString operator+(const CifString& a, const CifString& b) {
  CifString r(a._length + b._length + 1, 1);
  r.InsReplAt(0, a._text, a._length, 1);
  r.InsReplAt(r._length, b._text, b._length, 1);
  return r;
}

int Compare(const CifString& a, const CifString& b, unsigned int n) {
  unsigned int m = a._length < b._length ? a._length : b._length;
  unsigned int limit = m < n ? m : n;
  for (unsigned int i = 0; i < limit; ++i) {
    unsigned char ca = static_cast<unsigned char>(a._text[i]), cb = static_cast<unsigned char>(b._text[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (n <= m) return 0;
  unsigned char ca = m < a._length ? static_cast<unsigned char>(a._text[m]) : 0;
  unsigned char cb = m < b._length ? static_cast<unsigned char>(b._text[m]) : 0;
  if (ca == cb) return 0;
  return ca > cb ? 1 : -1;
}

int Compare(const CifString& a, const CifString& b) {
  return Compare(a, b, a._length > b._length ? a._length : b._length);
}

int CompareNoCase(const CifString& a, const CifString& b, unsigned int n) {
  return CompareNoCaseText(a._text, a._length, b._text, b._length, n);
}

int CompareNoCase(const CifString& a, const CifString& b) {
  return CompareNoCaseText(a._text, a._length, b._text, b._length, a._length > b._length ? a._length : b._length);
}

int CompareNoCase(const char* a, const char* b, unsigned int n) {
  if (!a) a = "";
  if (!b) b = "";
  return CompareNoCaseText(a, static_cast<unsigned int>(std::strlen(a)), b, static_cast<unsigned int>(std::strlen(b)), n);
}

int CompareNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  unsigned int la = static_cast<unsigned int>(std::strlen(a)), lb = static_cast<unsigned int>(std::strlen(b));
  return CompareNoCaseText(a, la, b, lb, la > lb ? la : lb);
}

int Match(const CifString& text, const CifString& pattern, char wildcard) {
  unsigned int L = pattern._length;
  if (L == 0) return text._length == 0 ? 1 : 0;  // an empty pattern matches only the empty text
  bool starts = pattern._text[0] == wildcard;
  bool ends = pattern._text[L - 1] == wildcard;
  if (!starts) {
    unsigned int n = ends ? L - 1 : L;
    return std::strncmp(text._text, pattern._text, n) == 0 ? 1 : 0;
  }
  if (L == 1) return 0;  // the wildcard alone matches no text
  const char* core = pattern._text + 1;
  unsigned int n = ends ? L - 2 : L - 1;
  for (unsigned int p = 0; p < text._length; ++p)
    if (std::strncmp(text._text + p, core, n) == 0) return 1;
  return 0;
}

int MatchNoCase(const CifString& text, const CifString& pattern, char wildcard) {
  CifString t(text._text, text._length, 1), p(pattern._text, pattern._length, 1);
  t.ToLower();
  p.ToLower();
  return Match(t, p, wildcard);
}
