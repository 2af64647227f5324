// The values of one item in the parse cache, as one binary block: a table of
// runs (values alike in flags, type, shape and status, or alike in text too,
// which is then stored once) and the texts one after another, each ended by a
// zero. A reader takes the texts in one read and keeps them as they are: its
// values are views into that block.
//
//   'B' u32 runs, runs x {u32 count, u16 flags, i16 type, i16 shape, i16 status}
//       u8 lengths (1: every text is preceded by its u32 length, for texts
//       holding a zero byte), u64 bytes, the texts
//   'S' one record per value (CifItemValue::PermanentWrite), for matrix values
//
// Numbers are in the machine's byte order: a cache never leaves the machine.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifCacheFormat.h"
#include "cif/CifItemValue.h"
#include "cif/CifNumber.h"

namespace {
// Flag bit of a run whose values share one stored text.
const uint16_t kSharedText = 0x8000;
// A run of equal texts shorter than this is stored value by value.
const unsigned int kShareFrom = 8;

struct Run {
  uint32_t count;
  uint16_t flags;
  int16_t type, shape, status;
};
const std::size_t kRunBytes = 12;

uint16_t FlagsOf(const CifItemValue& v) {
  return static_cast<uint16_t>(v.case_sensitive | v.construct_valid << 1 | v.range_valid << 2 | v.spare_flag << 3);
}
bool SameKind(const CifItemValue& a, const CifItemValue& b) {
  return FlagsOf(a) == FlagsOf(b) && a._dataType == b._dataType && a._structureNumValue == b._structureNumValue &&
         a._status == b._status;
}
// The first byte and a shared view settle most pairs without a call.
bool SameText(const CifString& a, const CifString& b) {
  unsigned int n = a._length;
  if (n != b._length) return false;
  if (n == 0 || a._text == b._text) return true;
  return a._text[0] == b._text[0] && std::memcmp(a._text, b._text, n) == 0;
}

// Copies a text; true when it holds a zero byte. Most texts are short, where a
// byte loop costs less than the two library calls.
bool CopyText(char* to, const char* from, std::size_t length) {
  if (length > 32) {
    std::memcpy(to, from, length);
    return std::memchr(from, 0, length) != nullptr;
  }
  unsigned char zero = 0;
  for (std::size_t k = 0; k < length; ++k) {
    char c = from[k];
    to[k] = c;
    zero |= c == 0;
  }
  return zero != 0;
}

// The block of a small item is made here before its single write; the room
// is kept from item to item of one cache write, so that each item does not
// fault in fresh pages, and released when the write ends.
thread_local CifCacheBytes tBlock;

template <class T>
void Put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
T Get(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bytes left in the file after the current position: no stored size may pass it.
long long BytesLeft(FILE* f) {
  struct stat st;
  long here = std::ftell(f);
  if (here < 0 || ::fstat(fileno(f), &st) != 0) return -1;
  return static_cast<long long>(st.st_size) - here;
}
}  // namespace

char* CifCacheBytes::Extend(std::size_t more) {
  if (more > capacity - size) {
    std::size_t room = capacity * 2 > size + more ? capacity * 2 : size + more;
    data = static_cast<char*>(data ? CifStorage::Resize(data, capacity, room, size) : CifStorage::Allocate(room));
    capacity = room;
  }
  char* at = data + size;
  size += more;
  return at;
}

void CifCacheBytes::Release() {
  CifStorage::Release(data, capacity);
  data = nullptr;
  size = capacity = 0;
}

void CifCacheReleaseScratch() { tBlock.Release(); }

bool CifCacheAppendValues(CifCacheBytes* out, const ReVarCifArray<CifItemValue>& values) {
  unsigned int n = values._count;
  if (n == 0) return true;
  const CifItemValue* v = values._data;
  // One pass over the values marks each against the one before it: bit 1 the
  // same kind, bit 0 the same text too. Both are transitive, so runs are read
  // off the marks without touching the values again.
  std::unique_ptr<unsigned char[]> same(new unsigned char[n]);
  std::size_t most = 0;  // the bytes of the texts, each with a length
  for (unsigned int i = 0; i < n; ++i) {
    if (v[i].IsStructured()) return false;
    most += v[i]._valueText._length + 5;
    unsigned char mark = 0;
    if (i > 0 && SameKind(v[i], v[i - 1])) mark = SameText(v[i]._valueText, v[i - 1]._valueText) ? 3 : 2;
    same[i] = mark;
  }

  struct Span {
    unsigned int from, count;
    bool shared;
  };
  std::string runs;
  std::vector<Span> spans;
  auto run = [&](unsigned int from, unsigned int count, bool shared) {
    Put(runs, static_cast<uint32_t>(count));
    Put(runs, static_cast<uint16_t>(FlagsOf(v[from]) | (shared ? kSharedText : 0)));
    Put(runs, static_cast<int16_t>(v[from]._dataType));
    Put(runs, static_cast<int16_t>(v[from]._structureNumValue));
    Put(runs, static_cast<int16_t>(v[from]._status));
    spans.push_back(Span{from, count, shared});
  };
  unsigned int i = 0;
  while (i < n) {
    unsigned int equal = 1;
    while (i + equal < n && (same[i + equal] & 1)) ++equal;
    if (equal >= kShareFrom) {
      run(i, equal, true);
      i += equal;
      continue;
    }
    // Values of one kind, up to where a long run of one text begins.
    unsigned int j = i + 1, streak = i;
    while (j < n && (same[j] & 2)) {
      if (!(same[j] & 1)) streak = j;
      if (j - streak + 1 >= kShareFrom) {
        j = streak;
        break;
      }
      ++j;
    }
    run(i, j - i, false);
    i = j;
  }

  // 'B', the run table, the lengths flag and the byte count (both known once
  // the texts are in), then the texts straight after.
  uint32_t runCount = static_cast<uint32_t>(spans.size());
  const std::size_t head = 1 + sizeof runCount + runs.size() + 1 + sizeof(uint64_t);
  const std::size_t start = out->size;
  char* block = out->Extend(head + most);
  block[0] = 'B';
  std::memcpy(block + 1, &runCount, sizeof runCount);
  std::memcpy(block + 1 + sizeof runCount, runs.data(), runs.size());
  char* const texts = block + head;

  // The texts, first without lengths; a text holding a zero byte starts them
  // again with a length before each.
  char* end = texts;
  bool zeros = false;
  for (int pass = 0; pass < 2; ++pass) {
    end = texts;
    bool found = false;
    auto text = [&](const CifItemValue& value) {
      uint32_t length = value._valueText._length;
      if (zeros) {
        std::memcpy(end, &length, sizeof length);
        end += sizeof length;
      }
      found |= CopyText(end, value._valueText._text, length);
      end += length;
      *end++ = '\0';
    };
    for (const Span& s : spans) {
      if (s.shared) {
        text(v[s.from]);
      } else {
        for (unsigned int k = s.from; k < s.from + s.count; ++k) text(v[k]);
      }
      if (found && !zeros) break;
    }
    if (!found || zeros) break;
    zeros = true;
  }
  uint64_t bytes = static_cast<uint64_t>(end - texts);
  block[head - 1 - sizeof bytes] = zeros ? 1 : 0;
  std::memcpy(block + head - sizeof bytes, &bytes, sizeof bytes);
  out->size = start + head + static_cast<std::size_t>(bytes);
  return true;
}

void CifCacheWriteMatrixValues(FILE* f, const ReVarCifArray<CifItemValue>& values) {
  std::fputc('S', f);
  for (unsigned int k = 0; k < values._count; ++k) values._data[k].PermanentWrite(f);
}

void CifCacheWriteValues(FILE* f, const ReVarCifArray<CifItemValue>& values) {
  if (values._count == 0 || CifCacheDeferValues(f, values)) return;
  tBlock.size = 0;
  if (CifCacheAppendValues(&tBlock, values))
    std::fwrite(tBlock.data, 1, tBlock.size, f);
  else
    CifCacheWriteMatrixValues(f, values);
}

bool CifCacheReadValues(FILE* f, int count, ReVarCifArray<CifItemValue>* values) {
  if (!CifCacheCountOk(count)) return false;
  if (count == 0) return true;
  int kind = std::fgetc(f);
  if (kind == 'S') return CifCacheReadElements(f, count, values);
  if (kind != 'B') return false;
  uint32_t runCount = 0;
  if (std::fread(&runCount, sizeof runCount, 1, f) != 1 || runCount > static_cast<uint32_t>(count)) return false;
  long long left = BytesLeft(f);
  if (left < 0 || static_cast<long long>(runCount) * static_cast<long long>(kRunBytes) > left) return false;
  std::string table(runCount * kRunBytes, '\0');
  if (std::fread(&table[0], 1, table.size(), f) != table.size()) return false;
  int zeros = std::fgetc(f);
  uint64_t bytes = 0;
  if ((zeros != 0 && zeros != 1) || std::fread(&bytes, sizeof bytes, 1, f) != 1) return false;
  left = BytesLeft(f);
  if (left < 0 || bytes > static_cast<uint64_t>(left) || bytes > 0xFFFFFFF0u - 2) return false;

  // The texts go into one buffer after its first byte, so that every value is a view.
  StrRep* block = CifString::NewChunk(static_cast<unsigned int>(bytes) + 2);
  struct Hold {
    StrRep* rep;
    ~Hold() { CifString::ReleaseChunk(rep); }
  } hold{block};
  char* base = block->_chars + 1;
  if (std::fread(base, 1, static_cast<std::size_t>(bytes), f) != bytes) return false;
  const char* end = base + bytes;
  const char* p = base;
  values->Reserve(static_cast<unsigned int>(count));
  uint64_t total = 0;
  for (uint32_t r = 0; r < runCount; ++r) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(table.data()) + r * kRunBytes;
    Run run{Get<uint32_t>(t), Get<uint16_t>(t + 4), Get<int16_t>(t + 6), Get<int16_t>(t + 8), Get<int16_t>(t + 10)};
    total += run.count;
    // A negative shape would read as a matrix and its number be freed as one.
    if (run.count == 0 || total > static_cast<uint64_t>(count) || run.shape < 0 || run.shape >= 2) return false;
    bool shared = (run.flags & kSharedText) != 0;
    // The run's values differ only in their texts: each slot starts as a
    // bitwise copy of one empty value of the run's kind (its text bound to
    // the shared empty buffer, which counts no bindings), then takes its text.
    CifItemValue model;
    model.case_sensitive = run.flags & 1;
    model.construct_valid = (run.flags >> 1) & 1;
    model.range_valid = (run.flags >> 2) & 1;
    model.spare_flag = (run.flags >> 3) & 1;
    model._dataType = run.type;
    model._structureNumValue = run.shape;
    model._status = run.status;
    for (uint32_t k = 0; k < run.count; ++k) {
      if (!values->RoomForOne()) return false;
      CifItemValue& value = values->_data[values->_count];
      std::memcpy(static_cast<void*>(&value), static_cast<const void*>(&model), sizeof value);
      ++values->_count;
      if (shared && k > 0) {
        // The same text and typed copy as the value before.
        const CifItemValue& before = values->_data[values->_count - 2];
        value._valueText.SetView(before._valueText);
        if (run.type == kCifReal || run.type == kCifInteger) value._value.intVal = before._value.intVal;
        continue;
      }
      std::size_t length;
      if (zeros) {
        if (end - p < 4) return false;
        length = Get<uint32_t>(reinterpret_cast<const unsigned char*>(p));
        p += 4;
        if (static_cast<std::size_t>(end - p) <= length || p[length] != 0) return false;
      } else {
        const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
        if (!zero) return false;
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - p);
      }
      if (length) value._valueText.SetView(block, p, static_cast<unsigned int>(length));
      p += length + 1;
      if (run.type == kCifReal)
        value._value.realVal = CifAtof(value._valueText._text);
      else if (run.type == kCifInteger)
        value._value.intVal = CifAtoi(value._valueText._text);
    }
  }
  return total == static_cast<uint64_t>(count) && p == end;
}
