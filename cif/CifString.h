#pragma once
// The library's one string type: 8-bit text with an explicit length in a
// reference-counted, copy-on-write buffer. Copies share the buffer until one
// of them changes. The int every constructor takes is an allocation increment.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cif/CifArray.h"

struct StrRep {
  int32_t _count;       // number of strings bound to this buffer
  uint32_t _capacity;   // characters the text area holds before its zero
  int32_t _increment;   // allocation increment of the string that owns it
  char _chars[1];       // text area, at least capacity + 1 bytes

  // Allocates the record plus extra bytes of text area, zero-filled.
  static void* operator new(std::size_t size, unsigned int extra);
  static void operator delete(void* p);
  static void operator delete(void* p, unsigned int extra);
};

// The buffer of every empty string made without a size: never written (every
// change makes a private buffer first) and never freed. Its count stays -1, so
// binding and releasing it touch nothing, from any thread.
extern StrRep gCifEmptyRep;

// Sixteen bytes: the text, its length and how far the text lies past the
// start of its buffer record. The capacity and the increment of a buffer of
// its own live in the record; a view's capacity is its length.

class CifString {
 public:
  char* _text;
  unsigned int _length;
  unsigned int _repOffset;  // _text minus the address of its buffer record

  CifString() : _text(gCifEmptyRep._chars), _length(0), _repOffset(kOwnOffset) {}  // empty, capacity 0
  CifString(unsigned int size, int increment);   // empty, capacity size - 1
  CifString(const char* s, int increment = 1);   // copy of a zero-terminated text (null: empty)
  CifString(const char* s, unsigned int n, int increment);  // copy of n characters
  CifString(const CifString& o);                 // shares o's buffer
  // An empty string of capacity size - 1 whose buffer is left uncleared: the
  // caller writes its first n bytes and calls EndFill(n), which clears the
  // rest. A file's text or a copy then fills its buffer once, not twice.
  static CifString Unfilled(unsigned int size);
  void EndFill(unsigned int n);
  // A substring of o. Unlike a shared copy it gets a buffer of its own, so no
  // edit of either string can reach the other's text.
  CifString(const CifString& o, unsigned int start, unsigned int count, int increment);
  ~CifString() {
    StrRep* rep = Rep();
    if (rep->_count > 0 && --rep->_count == 0) FreeRep(rep);
  }

  CifString& operator=(const CifString& o);
  CifString& operator=(const char* s);
  unsigned int Copy(const CifString* o);
  CifString Clone() const;

  void Bind(const CifString& o);
  void Unbind();
  void NewBinding(const CifString& o);
  int EnsureUnique();
  int Alloc(unsigned int size, int increment);
  int Realloc(unsigned int size, int keep);

  unsigned int InsReplAt(unsigned int pos, const char* src, unsigned int n, int insert = 1);
  // Appends n characters: in place when the buffer is this string's own and
  // holds them (a token read again and again), else as InsReplAt does.
  void Append(const char* src, unsigned int n) {
    if (src && Owned() && n <= Rep()->_capacity - _length) {
      std::memmove(_text + _length, src, n);
      _length += n;
      _text[_length] = 0;
    } else {
      InsReplAt(_length, src, n, 1);
    }
  }
  unsigned int DeleteAt(unsigned int pos, unsigned int n);
  void Fill(const char* pattern, unsigned int n, unsigned int start, unsigned int count);
  void Clear() {
    if (_length == 0) return;
    if (Owned()) {
      _length = 0;
      _text[0] = 0;
    } else {
      ClearShared();
    }
  }
  void RemoveBlanks();
  void ToLower();
  void ToUpper();
  unsigned int LineCount() const;

  StrRep* Rep() const { return reinterpret_cast<StrRep*>(_text - _repOffset); }
  bool IsView() const { return _repOffset != kOwnOffset; }
  unsigned int Capacity() const { return IsView() ? _length : Rep()->_capacity; }
  int Increment() const { return IsView() ? 1 : Rep()->_increment; }

  CifString& operator+=(long v);
  CifString& operator+=(int v);
  CifString& operator+=(double v);
  CifString& operator+=(const char* s);
  CifString& operator+=(char c);
  CifString& operator+=(const CifString& s);

  // Writable access to one character (buffer made private first); the index
  // is checked against the length.
  char& operator[](unsigned int i);
  unsigned int CheckIndex(unsigned int i) const;

  // Zero-terminated text (every string but one just written by Fill).
  const char* c_str() const { return _text; }
  unsigned int Length() const { return _length; }
  bool IsEmpty() const { return _length == 0; }

  // A string that shares the text of a larger buffer (a chunk of a text
  // pool or of a parse cache): n characters at text, which lie inside rep
  // after its first byte and are followed by a zero. The buffer lives while
  // any view of it does; a change to a view first copies its text out.
  static CifString ViewOf(StrRep* rep, const char* text, unsigned int n);
  // The same, made in place of this string; SetView(o) views o's text (o
  // itself a view or empty). The parse cache fills millions of values so.
  void SetView(StrRep* rep, const char* text, unsigned int n);
  void SetView(const CifString& o);
  // A buffer of size bytes (not zero-filled) bound once, for the caller to fill
  // and hand out as views; ReleaseChunk drops that binding. With mayMap a
  // buffer from 2 MB on is mapped in large pages rather than taken from the heap.
  static StrRep* NewChunk(unsigned int size, bool mayMap = false);
  static void ReleaseChunk(StrRep* rep);

  // Parse-cache record: " %d %s\n" (length, blank, the characters, line feed).
  void PermanentWrite(FILE* f) const;
  // Reads a record written by PermanentWrite; returns 0 when the record is cut short.
  int PermanentRead(FILE* f);

 private:
  static constexpr unsigned int kOwnOffset = offsetof(StrRep, _chars);
  void Grow(unsigned int need);
  void BindRep(StrRep* rep);
  static void FreeRep(StrRep* rep);
  void ClearShared();
  // The buffer is this string's alone: bound once, and not a view into a larger one.
  bool Owned() const { return !IsView() && Rep()->_count == 1; }
};
static_assert(sizeof(CifString) == 16, "a value's text is sixteen bytes");
// Holds pointers to its shared buffer only, never into itself.
CIF_RELOCATABLE(CifString);

// Many short texts packed into shared chunks instead of a buffer each: the
// reader's values are views made here.
class CifTextPool {
 public:
  explicit CifTextPool(unsigned int chunkSize = 1u << 16);
  ~CifTextPool();
  CifTextPool(const CifTextPool&) = delete;
  CifTextPool& operator=(const CifTextPool&) = delete;
  // A view of a copy of the n characters at s (empty: a plain empty string).
  CifString Make(const char* s, unsigned int n);
  // The same made in place of *into.
  void MakeInto(CifString* into, const char* s, unsigned int n);
  // Room for a text of up to n characters and its zero at the end of the
  // current chunk, for the caller to write into; null when the chunk has less.
  char* Tail(unsigned int n) { return _chunk && _size - _used > n ? _chunk->_chars + _used : nullptr; }
  // Makes *into, the empty text of a new value, a view of the first n
  // characters written at Tail() (n at most what was asked for there).
  void CommitInto(CifString* into, unsigned int n);

 private:
  StrRep* _chunk;
  unsigned int _used;
  unsigned int _size;
  unsigned int _chunkSize;
};

CifString operator+(const CifString& a, const CifString& b);

int Compare(const CifString& a, const CifString& b, unsigned int n);
int Compare(const CifString& a, const CifString& b);
int CompareNoCase(const CifString& a, const CifString& b, unsigned int n);
int CompareNoCase(const CifString& a, const CifString& b);
int CompareNoCase(const char* a, const char* b, unsigned int n);
int CompareNoCase(const char* a, const char* b);
int Match(const CifString& text, const CifString& pattern, char wildcard);
int MatchNoCase(const CifString& text, const CifString& pattern, char wildcard);
