/*
 * Keeps one text in memory with a byte offset and a line number that the reads, writes and seeks
 * share. Opening for reading loads the whole text and counts its lines; the reads then copy pieces
 * out and move the offset on. The writers change only the text in memory, and the disk is touched
 * when CloseFile runs, so a writer that is destroyed without it leaves no output. Whatever moves
 * the offset must also account for the line feeds it passes, or the line number drifts.
 */
#include "cif/FileIo.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QString>
#include <cctype>
#include <cstdarg>
#include <cstring>

#include "cif/CifNumber.h"

namespace {
// A carriage return is not white space here; the one before a line feed has already become a space
// when the text was loaded.
bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Modification time in seconds of a path; false when it cannot be had.
bool StatSeconds(const char* path, int64_t* seconds) {
  struct stat st;
  // On failure *seconds is left alone, so callers keep the time they had.
  if (!path || ::stat(path, &st) != 0) return false;
  *seconds = static_cast<int64_t>(st.st_mtime);
  return true;
}
}  // namespace

// Overwrites in place and never shortens the text, so offsets and length stay valid: "a\r\nb"
// becomes "a \nb", still 4 bytes. A carriage return without a line feed after it is kept.
void ConvertFromWindowsLineEndingsUnixEndings(char* buffer, unsigned long n) {
  if (!buffer) return;
  // Most texts hold no carriage return: memchr passes over them quickly.
  char* end = buffer + n;
  for (char* p = buffer; p < end; ++p) {
    p = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (!p) break;
    // When the last byte is a carriage return this looks at buffer[n], so callers must provide one
    // readable byte past the text.
    if (p[1] == '\n') *p = ' ';
  }
}

// The line number starts at 0; opening, Rewind and an absolute Seek make it count from 1.
FileIo::FileIo()
    : _inMemoryOffset(0),
      _currLineNo(0),
      _content(new CifString),
      _fileType(0),
      _totalLineNo(0),
      _file(nullptr),
      _modifiedTime(0),
      _fileName(new CifString) {}

// The copy starts at the source's position with text and name objects of its own. Mode 0 means the
// source's mode; the mode decides only whether a read handle is opened, while _fileType is taken
// from the source. The handle itself is never shared, because each object closes its own.
FileIo::FileIo(const FileIo& source, char mode)
    : _inMemoryOffset(source._inMemoryOffset),
      _currLineNo(source._currLineNo),
      _content(new CifString(*source._content)),
      _fileType(source._fileType),
      _totalLineNo(source._totalLineNo),
      _file(nullptr),
      _modifiedTime(source._modifiedTime),
      _fileName(new CifString(*source._fileName)) {
  char m = mode ? mode : source._fileType;
  if (m == 'r' || m == 'R') _file = std::fopen(_fileName->_text, "rb");
}

FileIo::~FileIo() {
  if (_file) std::fclose(_file);
  _file = nullptr;
  _inMemoryOffset = 0;
  _fileType = 0;
  _currLineNo = 0;
  _totalLineNo = 0;
  _modifiedTime = 0;
  delete _content;
  delete _fileName;
}

// In read mode 10003 means a null path or one that stat cannot reach. A path that exists but is
// not a regular file, cannot be opened or is too large still gives 1, so 1 alone does not prove
// that text was loaded.
int FileIo::OpenFile(const char* path, char mode) {
  if (!path) return 10003;
  _inMemoryOffset = 0;
  _currLineNo = 1;
  if (_file) std::fclose(_file);
  _file = nullptr;
  *_fileName = path;
  char m = static_cast<char>(std::tolower(static_cast<unsigned char>(mode)));
  if (m == 'r') {
    _fileType = 'r';
    struct stat st;
    if (::stat(path, &st) != 0) return 10003;
    _modifiedTime = static_cast<int64_t>(st.st_mtime);
    // Only a regular file is read: a device or a FIFO would never end or would block.
    if (!S_ISREG(st.st_mode)) return 1;
    _file = std::fopen(path, "rb");
    if (!_file) return 1;
    struct stat open;
    std::size_t expected = (::fstat(fileno(_file), &open) == 0 && S_ISREG(open.st_mode))
                               ? static_cast<std::size_t>(open.st_size)
                               : 0;
    if (expected >= 0xFFFFFFF0u) return 1;  // beyond what one text can hold: read as empty
    // Two spare bytes: one for the extra byte asked of fread, one for the terminator. With 100
    // bytes expected, 101 are requested, and getting 101 means the file has grown since fstat.
    CifString text = CifString::Unfilled(static_cast<unsigned int>(expected + 2));
    std::size_t got = std::fread(text._text, 1, expected + 1, _file);  // one more shows growth
    while (got > expected && got < 0xFFFFFFE0u) {                       // the file grew while being read
      text._length = static_cast<unsigned int>(got);
      text.Realloc(static_cast<unsigned int>(got * 2 + 2), 1);
      std::size_t more = std::fread(text._text + got, 1, got + 1, _file);
      // The new limit is one less than the most that can have arrived. From got = 101, up to 102
      // more bytes are read and expected becomes 202; only a full 203 sends the loop round again.
      expected = got + got;
      got += more;
    }
    text.EndFill(static_cast<unsigned int>(got));
    ConvertFromWindowsLineEndingsUnixEndings(text._text, got);
    *_content = text;  // every byte is kept, zero bytes included
    _totalLineNo = static_cast<int>(_content->LineCount());
    return 1;
  }
  // Writing opens nothing yet: the mode is noted for CloseFile, and a path that does not exist is
  // no error here.
  if (m == 'w' || m == 'a') _fileType = m;
  int64_t t;
  if (StatSeconds(path, &t)) _modifiedTime = t;
  return 1;
}

int FileIo::OpenBuffer(const char* data, std::size_t n, const char* name) {
  _inMemoryOffset = 0;
  _currLineNo = 1;
  if (_file) std::fclose(_file);
  _file = nullptr;
  *_fileName = name ? name : "";
  _fileType = 'r';
  _modifiedTime = 0;
  // A null buffer with n = 0 is accepted as an empty text. The name and position have already been
  // reset when this returns 10003.
  if ((!data && n) || n >= 0xFFFFFFF0u) return 10003;
  CifString text = CifString::Unfilled(static_cast<unsigned int>(n + 2));
  if (n) std::memcpy(text._text, data, n);
  text.EndFill(static_cast<unsigned int>(n));
  ConvertFromWindowsLineEndingsUnixEndings(text._text, n);
  *_content = text;
  _totalLineNo = static_cast<int>(_content->LineCount());
  return 1;
}

// For a writer, 1 means the text reached the file and 0 that it did not. For a reader, 0 means no
// handle was open, as after OpenBuffer. The text stays in memory in either case.
int FileIo::CloseFile() {
  if (_fileType == 'w' || _fileType == 'a') {
    std::size_t n = _content->_length;
    bool ok = false;
    if (_fileType == 'w') {
      // Replaced whole or not at all: a failed write leaves the old file.
      QSaveFile f(QFile::decodeName(_fileName->_text));
      ok = f.open(QIODevice::WriteOnly) && f.write(_content->_text, static_cast<qint64>(n)) == static_cast<qint64>(n) &&
           f.commit();
    } else {
      FILE* f = std::fopen(_fileName->_text, "ab");
      if (f) {
        ok = std::fwrite(_content->_text, 1, n, f) == n;
        // fclose stands first so that the handle is closed even after a short write; its result
        // counts because buffered bytes may fail only then.
        ok = (std::fclose(f) == 0) && ok;
      }
    }
    int64_t t;
    if (StatSeconds(_fileName->_text, &t)) _modifiedTime = t;
    return ok ? 1 : 0;
  }
  if (!_file) return 0;
  std::fclose(_file);
  _file = nullptr;
  return 1;
}

// The word includes the one white character that ends it: "ab cd\n" gives "ab ", then "cd\n", then
// nullptr. The caller owns the returned string. Text holding only white space up to its end also
// gives nullptr, with the line number moved on.
CifString* FileIo::GetWord() {
  if (_inMemoryOffset >= Size()) return nullptr;
  while (_inMemoryOffset < Size() && IsWhite(ByteAt(_inMemoryOffset))) {
    if (ByteAt(_inMemoryOffset) == '\n') ++_currLineNo;
    ++_inMemoryOffset;
  }
  if (_inMemoryOffset >= Size()) return nullptr;
  int64_t start = _inMemoryOffset;
  while (_inMemoryOffset < Size()) {
    int c = ByteAt(_inMemoryOffset++);
    if (IsWhite(c)) {
      if (c == '\n') ++_currLineNo;
      break;
    }
  }
  return new CifString(_content->_text + start, static_cast<unsigned int>(_inMemoryOffset - start), 1);
}

// The line feed is part of the returned line, so an empty line ("\n") differs from the end of the
// text (nullptr). A last line without a line feed is returned as it stands. The caller owns the
// result.
CifString* FileIo::GetLine() {
  if (_inMemoryOffset >= Size()) return nullptr;
  int64_t start = _inMemoryOffset;
  while (_inMemoryOffset < Size()) {
    int c = ByteAt(_inMemoryOffset++);
    if (c == '\n') {
      ++_currLineNo;
      break;
    }
  }
  return new CifString(_content->_text + start, static_cast<unsigned int>(_inMemoryOffset - start), 1);
}

// Returns the number of conversions handled, which falls short when the text ends first. White
// space is skipped before each conversion, %c included.
int FileIo::ScanF(const char* format, ...) {
  if (!format || _inMemoryOffset >= Size()) return 0;
  va_list args;
  va_start(args, format);
  int converted = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      // A literal takes one byte if it matches; if it does not, the text stays where it is and the
      // scan goes on with the next format character.
      if (_inMemoryOffset < Size() && ByteAt(_inMemoryOffset) == static_cast<unsigned char>(*f)) {
        if (*f == '\n') ++_currLineNo;
        ++_inMemoryOffset;
      }
      continue;
    }
    if (_inMemoryOffset >= Size()) break;
    while (_inMemoryOffset < Size() && IsWhite(ByteAt(_inMemoryOffset))) {
      if (ByteAt(_inMemoryOffset) == '\n') ++_currLineNo;
      ++_inMemoryOffset;
    }
    if (_inMemoryOffset >= Size()) break;
    ++f;
    bool isLong = false;
    if (*f == 'l') {
      isLong = true;
      ++f;
    }
    if (!*f) break;
    const char* here = _content->_text + _inMemoryOffset;
    switch (*f) {
      case 'c': {
        char* out = va_arg(args, char*);
        int c = GetChar();
        if (out) *out = static_cast<char>(c);
        ++converted;
        break;
      }
      case 'd': {
        int v = CifAtoi(here);
        if (isLong) {
          long* out = va_arg(args, long*);
          if (out) *out = v;
        } else {
          int* out = va_arg(args, int*);
          if (out) *out = v;
        }
        // The offset moves by the length of the number's prefix, so the next conversion starts
        // right behind it.
        _inMemoryOffset += static_cast<int64_t>(CifIntegerPrefixLength(here));
        ++converted;
        break;
      }
      case 'f': {
        // Unlike the standard scanf, %f stores a double; %lf does the same.
        double* out = va_arg(args, double*);
        double v = CifAtof(here);
        if (out) *out = v;
        _inMemoryOffset += static_cast<int64_t>(CifRealPrefixLength(here));
        ++converted;
        break;
      }
      case 's':
      case 'S': {
        int64_t start = _inMemoryOffset;
        while (_inMemoryOffset < Size() && !IsWhite(ByteAt(_inMemoryOffset))) ++_inMemoryOffset;
        unsigned int n = static_cast<unsigned int>(_inMemoryOffset - start);
        if (*f == 's') {
          char* out = va_arg(args, char*);
          if (out) {
            std::memcpy(out, _content->_text + start, n);
            out[n] = 0;
          }
        } else {
          CifString* out = va_arg(args, CifString*);
          // %S appends to what the string already holds; it does not replace it.
          if (out) out->InsReplAt(out->_length, _content->_text + start, n, 1);
        }
        ++converted;
        break;
      }
      default:
        break;
    }
  }
  va_end(args);
  return converted;
}

// Origin 1 moves from the current offset, 2 counts back from the last byte, and other values count
// from the start. With 10 bytes, origin 2 and offset 3 give offset 6. Targets outside the text are
// pulled in, not refused, and the result is 1 in all cases.
int FileIo::Seek(long offset, int origin) {
  int64_t size = Size();
  int64_t last = size > 0 ? size - 1 : 0;
  int64_t target;
  if (origin == 1) {
    int64_t from = _inMemoryOffset;
    target = from + offset;
    if (target < 0) target = 0;
    // A relative move may stop exactly at the end but not beyond: in 10 bytes, 4 + 6 gives 10,
    // while 4 + 7 falls back to 9.
    if (target > size) target = last;
    if (target == size && from + offset != size) target = last;
    // Count only the line feeds moved over.
    if (target >= from) {
      for (int64_t i = from; i < target; ++i)
        if (ByteAt(i) == '\n') ++_currLineNo;
    } else {
      for (int64_t i = target; i < from; ++i)
        if (ByteAt(i) == '\n') --_currLineNo;
    }
    _inMemoryOffset = target;
    return 1;
  }
  if (origin == 2)
    target = size - 1 - offset;
  else
    target = offset;
  // An absolute target cannot stand at the end: with 10 bytes, offset 10 becomes 9.
  if (target >= size) target = last;
  if (target < 0) target = 0;
  // The line number is counted again from the first byte, so the cost grows with the target
  // offset.
  int lines = 1;
  for (int64_t i = 0; i < target; ++i)
    if (ByteAt(i) == '\n') ++lines;
  _currLineNo = lines;
  _inMemoryOffset = target;
  return 1;
}

int FileIo::Rewind() {
  _inMemoryOffset = 0;
  _currLineNo = 1;
  return 1;
}

// Gives the column with tab stops every 8: in "ab\tc" at offset 3, a and b give 2 and the tab
// lifts it to 8. It is 0 at the start, on a line feed and at the end of the text.
int FileIo::CountCurrLineChar() {
  int64_t pos = _inMemoryOffset;
  if (pos == 0 || pos >= static_cast<int64_t>(_content->Capacity()) || pos >= Size() || ByteAt(pos) == '\n')
    return 0;
  int64_t start = pos;
  while (start > 0 && ByteAt(start - 1) != '\n') --start;
  int column = 0;
  for (int64_t i = start; i < pos; ++i) column = ByteAt(i) == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

int FileIo::GetTotalLineNo() {
  // Counted anew on each call, so text written since the opening is included.
  _totalLineNo = static_cast<int>(_content->LineCount());
  return _totalLineNo;
}

// Writes at the current offset and makes the text end right after the new bytes, so after a Seek
// backwards the old tail is cut off. Bytes that would exceed the size limit are dropped without a
// result to tell.
void FileIo::PutText(const char* text, std::size_t n) {
  if (!n) return;
  CifString& s = *_content;
  std::size_t end = static_cast<std::size_t>(_inMemoryOffset) + n;
  if (end >= 0xFFFFFFF0u) return;
  // The bytes are copied straight into the buffer, so it must have room for them and the
  // terminator, and must not be one that other strings share.
  if (end + 1 > s.Capacity() || s.IsView() || s.Rep()->_count > 1) {
    // Doubling keeps many small writes cheap: capacity 100 grows to 201 for an end of 150, but
    // capacity 10 with an end of 500 takes 502. Near the limit only what is needed is asked for.
    std::size_t want = 2 * static_cast<std::size_t>(s.Capacity()) + 1;
    if (want < end + 2) want = end + 2;
    if (want >= 0xFFFFFFF0u) want = end + 2;
    if (!s.Realloc(static_cast<unsigned int>(want), 1)) return;
  }
  std::memcpy(s._text + _inMemoryOffset, text, n);
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] == '\n') ++_currLineNo;
  _inMemoryOffset = static_cast<int64_t>(end);
  s._length = static_cast<unsigned int>(end);
  s._text[end] = 0;
}

int FileIo::PutChar(char c) {
  CifString& s = *_content;
  // Leaves room for the character and its terminator. Capacity 64 grows to 129 at offset 63;
  // capacity 0 at offset 0 takes the minimum of 3.
  if (_inMemoryOffset >= static_cast<int64_t>(s.Capacity()) - 1) {
    unsigned long long want = 2ull * s.Capacity() + 1;
    if (want < static_cast<unsigned long long>(_inMemoryOffset) + 3) want = static_cast<unsigned long long>(_inMemoryOffset) + 3;
    if (want >= 0xFFFFFFF0ull || !s.Realloc(static_cast<unsigned int>(want), 1)) return -1;
  }
  s.Fill(&c, 1, static_cast<unsigned int>(_inMemoryOffset), 1);
  if (c == '\n') ++_currLineNo;
  ++_inMemoryOffset;
  return static_cast<signed char>(c);
}

// Adds no separator; null or empty text writes nothing and gives 0.
int FileIo::PutWord(const char* text) {
  if (!text || !*text) return 0;
  for (const char* p = text; *p; ++p) PutChar(*p);
  return 1;
}

// Passed on as a C string, so a zero byte inside the text ends it.
int FileIo::PutWord(CifString text) { return PutWord(text._text); }

int FileIo::PutLine(const char* text) {
  if (!text || !*text) {
    PutChar('\n');
    return 1;
  }
  std::size_t n = std::strlen(text);
  for (const char* p = text; *p; ++p) PutChar(*p);
  // One line feed is added only where it lacks: "ab" and "ab\n" both end as "ab\n". The index is
  // valid because empty text returned earlier.
  if (text[n - 1] != '\n') PutChar('\n');
  return 1;
}

int FileIo::PutLine(CifString text) { return PutLine(text._text); }

// The result counts only what %c, %d, %f, %ld and %lf produce, not literals or %s: "x=%d %s" with
// 12 and "abc" writes "x=12 abc" and returns 2. Widths and precisions are not understood.
int FileIo::PrintF(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  int produced = 0;
  char buffer[400];
  auto putText = [&](const char* t, bool count) -> bool {
    for (; *t; ++t) {
      PutChar(*t);
      if (count) ++produced;
    }
    return true;
  };
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      PutChar(*f);
      continue;
    }
    ++f;
    if (!*f) break;
    if (*f == 'l') {
      if (f[1] == 'd') {
        ++f;
        std::snprintf(buffer, sizeof buffer, "%ld", va_arg(args, long));
        putText(buffer, true);
      } else if (f[1] == 'f') {
        ++f;
        CifFormatReal(buffer, sizeof buffer, va_arg(args, double));
        putText(buffer, true);
      } else {
        // Only the l is written here; the next character follows as a literal, so "%lx" gives
        // "lx".
        PutChar('l');
      }
      continue;
    }
    switch (*f) {
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        // A zero character ends the whole output, and the rest of the format is ignored.
        if (c == 0) {
          va_end(args);
          return produced;
        }
        PutChar(c);
        ++produced;
        break;
      }
      case 'd':
        std::snprintf(buffer, sizeof buffer, "%d", va_arg(args, int));
        putText(buffer, true);
        break;
      case 'f':
        CifFormatReal(buffer, sizeof buffer, va_arg(args, double));
        putText(buffer, true);
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s) putText(s, false);
        break;
      }
      default:
        // An unknown conversion writes its letter and takes no argument, which also turns "%%"
        // into "%".
        PutChar(*f);
        break;
    }
  }
  va_end(args);
  return produced;
}

// Gives 1 when access is allowed, 10001 for an unknown mode, 10002 when permission is lacking and
// 10003 for a null path or a missing file to read.
int FilePermission(const char* path, char mode) {
  char m = static_cast<char>(std::tolower(static_cast<unsigned char>(mode)));
  if (m != 'r' && m != 'w' && m != 'a') return 10001;
  if (!path) return 10003;
  QFileInfo info(QString::fromUtf8(path));
  if (m == 'r') {
    if (!info.exists()) return 10003;
    return info.isReadable() ? 1 : 10002;
  }
  if (info.exists()) return info.isWritable() ? 1 : 10002;
  // A new file may be created when its folder (the current one for a bare name) is writable.
  QFileInfo folder(info.absolutePath());
  return folder.isDir() && folder.isWritable() ? 1 : 10002;
}

int FilePermission(const FileIo& reader, char mode) {
  // Mode 0 asks about the object's own mode; if that is still 0 too, the answer is 10001.
  return FilePermission(reader._fileName->_text, mode ? mode : reader._fileType);
}
