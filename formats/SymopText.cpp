/*
 * Turns operator matrices into text such as "-x,y+1/2,z" and reads such text back. Decoding splits
 * the text at its commas and parses each component into one matrix row. Encoding builds each row's
 * text from its coefficients and translation, and stores the rounded values in the caller's matrix
 * so that it agrees with the text. Both directions share the fraction table, and the
 * unit-coefficient calls run on the same helpers.
 */
#include "formats/SymopText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Numerics.h"
#include "core/UserMessages.h"

// The two tables are parallel: an index found in one is used in the other. DecodeValueText
// compares exactly three characters, so a longer text here would not be matched there.
const char* const kSymopFractionTexts[kSymopFractionCount] = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                              "5/6", "1/8", "3/8", "5/8", "7/8"};
const float kSymopFractionValues[kSymopFractionCount] = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4,
                                                         3.0f / 4, 1.0f / 6, 5.0f / 6, 1.0f / 8,
                                                         3.0f / 8, 5.0f / 8, 7.0f / 8};

namespace {

// The closest fractions, such as 1/3 and 3/8, lie about 0.04 apart, so a value can match one at
// most.
constexpr double kFractionTolerance = 0.001;
// Translations this close to 0 or 1 are written (and stored) as 0.
constexpr double kZeroTranslation = 1e-6;

bool IsAxisLetter(char c) { return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z'; }
// Setting bit 0x20 lower-cases an ASCII letter, so 'Y' and 'y' both give 1. The result means
// something only when IsAxisLetter accepts c.
int AxisIndex(char c) { return (c | 0x20) - 'x'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Index of the common fraction that v matches, or -1.
int MatchFraction(double v) {
  for (int i = 0; i < kSymopFractionCount; ++i)
    if (std::fabs(v - kSymopFractionValues[i]) < kFractionTolerance) return i;
  return -1;
}

// Reads an unsigned decimal ("12", "0.25", ".5", "3.") at text[pos]; locale-independent.
bool ReadDecimal(const std::string& text, size_t& pos, double& value) {
  size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
  }
  if (pos == start || (pos == start + 1 && text[start] == '.')) {
    pos = start;
    return false;
  }
  std::string digits = text.substr(start, pos - start);
  if (digits.back() == '.') digits.pop_back();
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number outside the range of a double fails here, with pos already past its digits.
  return res.ec == std::errc();
}

// Shortest fixed-point text with minDigits to 6 decimals that reads back as v
// (within 1e-9, or to the same float for single-precision values), else the
// 6-decimal text; v becomes the value the text reads as.
std::string DecimalText(double& v, int minDigits, bool singlePrecision = false) {
  char buf[64];
  std::string s;
  double back = v;
  // With minDigits 3, 0.2 stops at once as "0.200", while 0.1234567 never reads back closely
  // enough and ends as "0.123457", which v then becomes.
  for (int digits = minDigits; digits <= 6; ++digits) {
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    s.assign(buf, res.ptr);
    std::from_chars(s.data(), s.data() + s.size(), back);
    if (singlePrecision ? static_cast<float>(back) == static_cast<float>(v) : std::fabs(back - v) < 1e-9) break;
  }
  v = back;
  return s;
}

// Splits the text into its components, dropping blanks (and tabs).
bool SplitComponents(const std::string& text, std::string comps[3], std::string* error) {
  int n = 0;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == ',') {
      // A third comma is refused before a fourth component could be stored past the end of comps.
      // Empty components pass here and are refused by ParseComponent.
      if (n >= 2) {
        if (error) *error = "The operator '" + text + "' has more than three components.";
        return false;
      }
      comps[n++] = current;
      current.clear();
    } else {
      current += c;
    }
  }
  comps[n++] = current;
  if (n != 3) {
    if (error) *error = "The operator '" + text + "' has fewer than three components.";
    return false;
  }
  return true;
}

// Parses one component into a row: coefficients of x, y, z and the translation.
bool ParseComponent(const std::string& comp, double coef[3], double& translation, std::string* error) {
  coef[0] = coef[1] = coef[2] = 0.0;
  translation = 0.0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "The component '" + comp + "' " + why;
    return false;
  };
  if (comp.empty()) return fail("is empty.");
  bool anyAxis = false;
  size_t pos = 0;
  // Each pass reads one term: signs, an optional number, an optional axis letter. "-2x+1/2" first
  // adds -2 to the x coefficient, then 0.5 to the translation.
  while (pos < comp.size()) {
    double sign = 1.0;
    bool haveSign = false;
    while (pos < comp.size() && (comp[pos] == '+' || comp[pos] == '-')) {
      if (comp[pos] == '-') sign = -sign;
      haveSign = true;
      ++pos;
    }
    if (pos >= comp.size()) return fail(haveSign ? "ends with a sign." : "is empty.");
    double value = 1.0;
    bool haveValue = false;
    if (IsDigit(comp[pos]) || comp[pos] == '.') {
      if (!ReadDecimal(comp, pos, value)) return fail("holds a number that cannot be read.");
      haveValue = true;
      // The quotient is complete before the axis letter is looked at, so "1/2x" means half of x.
      if (pos < comp.size() && comp[pos] == '/') {
        ++pos;
        double den = 0.0;
        if (!ReadDecimal(comp, pos, den)) return fail("has a '/' without a denominator.");
        if (den == 0.0) return fail("divides by zero.");
        // Single precision like the common fractions, so that texts written from
        // snapped operators read back to the same values.
        value = static_cast<double>(static_cast<float>(value) / static_cast<float>(den));
      }
      if (pos < comp.size() && comp[pos] == '*') {
        ++pos;
        if (pos >= comp.size() || !IsAxisLetter(comp[pos])) return fail("has a '*' without an axis letter after it.");
      }
    }
    if (pos < comp.size() && IsAxisLetter(comp[pos])) {
      // Terms add up: "x+x" gives 2, and "x-x" gives 0 but still counts as having an axis letter.
      coef[AxisIndex(comp[pos])] += sign * value;
      anyAxis = true;
      ++pos;
    } else if (haveValue) {
      translation += sign * value;
    } else {
      return fail(std::string("holds the unexpected character '") + comp[pos] + "'.");
    }
    if (pos < comp.size() && comp[pos] != '+' && comp[pos] != '-')
      return fail(std::string("holds the unexpected character '") + comp[pos] + "'.");
  }
  if (!anyAxis) return fail("has no axis letter.");
  return true;
}

// Brings a translation into [0, 1) and snaps it to a common fraction or to 0.
// Returns the index of the fraction matched, or -1.
int NormalizeTranslation(double& t) {
  // Subtracting the floor takes -0.25 to 0.75 and 1.5 to 0.5. A tiny negative input can round up
  // to exactly 1, which the upper test below turns into 0.
  t -= std::floor(t);
  if (t < kZeroTranslation || t > 1.0 - kZeroTranslation) {
    t = 0.0;
    // Zero returns -1 just as an unmatched value does, so the caller has to test t itself.
    return -1;
  }
  int k = MatchFraction(t);
  if (k >= 0) t = kSymopFractionValues[k];
  return k;
}

void AppendTranslation(std::string& out, TMatrix* op, int row) {
  double t = (*op)(row, 3);
  int k = NormalizeTranslation(t);
  (*op)(row, 3) = t;
  if (t == 0.0) return;
  if (!out.empty()) out += '+';
  // DecimalText may round t, which is why the matrix is written a second time below.
  std::string value = k >= 0 ? std::string(kSymopFractionTexts[k]) : DecimalText(t, 3);
  (*op)(row, 3) = t;
  out += value;
}

// Text of |c| as a coefficient; snaps c to the value written when it is a
// common fraction or a whole number.
std::string CoefficientText(double& c, bool singlePrecision = false) {
  // The sign is left to the caller: -0.5 gives "1/2", and c keeps its minus through s. A magnitude
  // of 1 gives an empty text, as in "-x".
  double a = std::fabs(c);
  double s = c < 0 ? -1.0 : 1.0;
  if (std::fabs(a - 1.0) < kFractionTolerance) {
    c = s;
    return "";
  }
  int k = MatchFraction(a);
  if (k >= 0) {
    c = s * kSymopFractionValues[k];
    return kSymopFractionTexts[k];
  }
  if (IsInteger(a)) {
    c = s * inear(a);
    return std::to_string(inear(a));
  }
  std::string text = DecimalText(a, 1, singlePrecision);
  c = s * a;
  return text;
}

std::string EncodeText(TMatrix* op, bool unitOnly) {
  std::string text;
  static const char kAxis[3] = {'x', 'y', 'z'};
  for (int r = 0; r < 3; ++r) {
    std::string comp;
    for (int a = 0; a < 3; ++a) {
      double c = (*op)(r, a);
      if (static_cast<float>(c) == 0.0f) continue;
      if (c < 0)
        comp += '-';
      else if (!comp.empty())
        comp += '+';
      if (!unitOnly) {
        comp += CoefficientText(c);
        (*op)(r, a) = c;
      }
      comp += kAxis[a];
    }
    // For the row 1, -1, 0 with translation -1/3, comp is "x-y" here and the translation becomes
    // 2/3, giving "x-y+2/3".
    AppendTranslation(comp, op, r);
    if (comp.empty()) comp = "0";
    if (r > 0) text += ',';
    text += comp;
  }
  return text;
}

bool CopyOut(const std::string& s, char* text, std::size_t size) {
  if (!text || size == 0) return false;
  if (s.size() + 1 > size) {
    text[0] = '\0';
    std::string msg = "The operator text '" + s + "' is longer than " + std::to_string(size - 1) +
                      " characters and cannot be stored.";
    PutMessage(msg.c_str());
    return false;
  }
  std::memcpy(text, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

bool DecodeGeneralSymop(const std::string& text, TMatrix* op, std::string* error) {
  *op = TMatrix(0.0);
  (*op)(3, 3) = 1.0;
  std::string comps[3];
  std::string err;
  // Parsing goes on after a failed split so that op is filled as far as possible; the first error
  // found is the one reported.
  bool ok = SplitComponents(text, comps, &err);
  for (int r = 0; r < 3; ++r) {
    double coef[3], t;
    std::string compErr;
    bool rowOk = ParseComponent(comps[r], coef, t, &compErr);
    if (!rowOk && ok) {
      ok = false;
      err = compErr + " (operator '" + text + "')";
    }
    for (int a = 0; a < 3; ++a) (*op)(r, a) = coef[a];
    (*op)(r, 3) = t;
  }
  if (!ok && error) *error = err;
  return ok;
}

bool DecodeGeneralSymop(const char* text, TMatrix* op, std::string* error) {
  return DecodeGeneralSymop(std::string(text ? text : ""), op, error);
}

bool DecodeGeneralSymop(char text[][128], TMatrix* op, std::string* error) {
  // strnlen stops at 128, so a row without a NUL is not read past its end.
  return DecodeGeneralSymop(std::string(text[0], strnlen(text[0], 128)), op, error);
}

std::string EncodeGeneralSymop(TMatrix* op) { return EncodeText(op, false); }

bool EncodeGeneralSymop(char* text, TMatrix* op, std::size_t size) {
  // The text is built before its length is checked, so op is normalized even when this returns
  // false.
  return CopyOut(EncodeText(op, false), text, size);
}

bool DecodeValueText(const char* text, float* value) {
  *value = 0.0f;
  if (!text) return false;
  std::string s(text);
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (IsAxisLetter(s[i])) start = i + 1;
  std::string rest;
  for (size_t i = start; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '\t') rest += s[i];
  float sign = 1.0f;
  size_t pos = 0;
  if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-')) {
    if (rest[pos] == '-') sign = -1.0f;
    ++pos;
  }
  // The digit test keeps "1/24" from matching "1/2"; it goes on to the general division below.
  for (int i = 0; i < kSymopFractionCount; ++i)
    if (rest.compare(pos, 3, kSymopFractionTexts[i]) == 0 &&
        (pos + 3 == rest.size() || !IsDigit(rest[pos + 3]))) {
      *value = sign * kSymopFractionValues[i];
      return pos + 3 == rest.size();
    }
  double v = 0.0;
  if (!ReadDecimal(rest, pos, v)) return false;
  if (pos < rest.size() && rest[pos] == '/') {
    ++pos;
    double den = 0.0;
    if (!ReadDecimal(rest, pos, den) || den == 0.0) return false;
    // Divides in single precision as ParseComponent does, so both read "n/d" to the same value.
    v = static_cast<float>(v) / static_cast<float>(den);
  }
  *value = sign * static_cast<float>(v);
  return pos == rest.size();
}

void EncodeValueText(float value, char* text, std::size_t size) {
  if (!text || size == 0) return;
  double c = std::fabs(static_cast<double>(value));
  // A float 0.2 is about 0.200000003 as a double, which misses the 1e-9 test and would print as
  // "0.200000"; comparing as floats stops at "0.2".
  std::string s = CoefficientText(c, true);
  std::size_t n = std::min(s.size(), size - 1);
  std::memcpy(text, s.data(), n);
  text[n] = '\0';
}

bool DecodeSymop(const char* text, TMatrix* op, std::string* error) {
  std::string err;
  bool ok = DecodeGeneralSymop(text, op, &err);
  if (ok) {
    for (int r = 0; r < 3 && ok; ++r)
      for (int a = 0; a < 3 && ok; ++a) {
        double c = (*op)(r, a);
        // The sums are tested, not the terms: "x+x" is refused for its 2, while "0.5x+0.5x" passes
        // as 1. op keeps the decoded values either way.
        if (c != 0.0 && c != 1.0 && c != -1.0) {
          ok = false;
          err = std::string("The operator '") + (text ? text : "") + "' has a coefficient other than -1, 0 or 1.";
        }
      }
  }
  if (!ok && error) *error = err;
  return ok;
}

// Only the translations of op can change here; its 3x3 block stays as it was.
bool EncodeSymop(char* text, TMatrix* op, std::size_t size) { return CopyOut(EncodeText(op, true), text, size); }
