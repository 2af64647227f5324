/*
 * Converts words and numbers from NUL-terminated text, one item per call, through a cursor the
 * caller keeps. Each scanner works on a local pointer and writes the cursor back once the outcome
 * is known, so a failed number leaves both cursor and value as they were. Signs are read by hand
 * and the digits go to std::from_chars, which ignores the locale. ScanFloat builds on ScanDouble,
 * and ScanWordAndFloats chains ScanWord and ScanFloat over one line.
 */
#include "formats/TextScan.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// The cast matters for bytes from 0x80 up: where char is signed they are negative, which isspace
// does not allow.
bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* SkipWhite(const char* p) {
  while (*p && IsWhite(*p)) ++p;
  return p;
}

// Only the text is lowered, so `word` must be given in lower case. The end of the text mismatches
// any letter of `word`, so nothing is read past the NUL.
bool MatchesNoCase(const char* p, const char* word) {
  for (; *word; ++p, ++word)
    if (std::tolower(static_cast<unsigned char>(*p)) != *word) return false;
  return true;
}

}  // namespace

bool ScanWord(const char*& cursor, char* out, std::size_t size) {
  const char* p = SkipWhite(cursor);
  if (!*p) {
    if (out && size) out[0] = '\0';
    // Unlike the number scanners, a failed word scan moves the cursor, to the end of the text.
    cursor = p;
    return false;
  }
  std::size_t n = 0;
  while (*p && !IsWhite(*p)) {
    // With size 4, "abcdef" stores "abc", yet the cursor still passes all six letters.
    if (out && n + 1 < size) out[n++] = *p;
    ++p;
  }
  if (out && size) out[n] = '\0';
  cursor = p;
  return true;
}

bool ScanDouble(const char*& cursor, double& value) {
  const char* p = SkipWhite(cursor);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  double v = 0.0;
  const char* end = p;
  if (MatchesNoCase(p, "inf")) {
    v = std::numeric_limits<double>::infinity();
    // The longer spelling is tested too, or "infinity" would leave "inity" for the next scan.
    end = p + (MatchesNoCase(p, "infinity") ? 8 : 3);
  } else if (MatchesNoCase(p, "nan")) {
    v = std::numeric_limits<double>::quiet_NaN();
    end = p + 3;
  } else {
    // from_chars reads the C-locale form; a second sign is no number, as in scanf.
    if (*p == '-' || *p == '+') return false;
    const char* last = p + std::strlen(p);
    // Takes the longest valid prefix: "1,5" gives 1 and leaves the cursor at ",5".
    std::from_chars_result r = std::from_chars(p, last, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument || r.ptr == p) return false;
    // Out of range: scanf gives +-HUGE_VAL or 0 and still counts the value.
    end = r.ptr;
  }
  value = negative ? -v : v;
  cursor = end;
  return true;
}

bool ScanFloat(const char*& cursor, float& value) {
  double v;
  if (!ScanDouble(cursor, v)) return false;
  value = static_cast<float>(v);
  return true;
}

// The magnitude is collected unsigned and held to the largest long, so negating it cannot
// overflow; the lowest result is therefore minus that maximum. "12.5" gives 12 and leaves ".5".
bool ScanInt(const char*& cursor, long& value) {
  const char* p = SkipWhite(cursor);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  unsigned long v = 0;
  const char* last = p + std::strlen(p);
  std::from_chars_result r = std::from_chars(p, last, v, 10);
  if (r.ec == std::errc::result_out_of_range) {
    v = static_cast<unsigned long>(std::numeric_limits<long>::max());
    while (std::isdigit(static_cast<unsigned char>(*r.ptr))) ++r.ptr;
  }
  // Catches magnitudes that fit an unsigned long but not a long, which from_chars reports as
  // success.
  if (v > static_cast<unsigned long>(std::numeric_limits<long>::max()))
    v = static_cast<unsigned long>(std::numeric_limits<long>::max());
  value = negative ? -static_cast<long>(v) : static_cast<long>(v);
  cursor = r.ptr;
  return true;
}

bool ScanHex(const char*& cursor, long& value) {
  const char* p = SkipWhite(cursor);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  // The prefix is skipped only if a hex digit follows. "0x1F" gives 31, while "0xg" gives 0 and
  // leaves the cursor at "xg".
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
  if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
  unsigned long v = 0;
  const char* last = p + std::strlen(p);
  std::from_chars_result r = std::from_chars(p, last, v, 16);
  if (r.ec == std::errc::result_out_of_range) {
    v = static_cast<unsigned long>(std::numeric_limits<long>::max());
    while (std::isxdigit(static_cast<unsigned char>(*r.ptr))) ++r.ptr;
  }
  if (v > static_cast<unsigned long>(std::numeric_limits<long>::max()))
    v = static_cast<unsigned long>(std::numeric_limits<long>::max());
  value = negative ? -static_cast<long>(v) : static_cast<long>(v);
  cursor = r.ptr;
  return true;
}

// For "Au 0.5 0.25 abc" and three floats the result is 3: the word and two numbers. floats[2] then
// keeps its old value, so callers must check the count before using the array.
int ScanWordAndFloats(const char* text, char* word, std::size_t wordSize, float* floats, int floatCount) {
  if (!text) return 0;
  const char* p = text;
  if (!ScanWord(p, word, word ? wordSize : 0)) return 0;
  int count = 1;
  for (int i = 0; i < floatCount; ++i) {
    if (!ScanFloat(p, floats[i])) break;
    ++count;
  }
  return count;
}
