/*
 * Converts between text and numbers in a fixed C locale that is created once and shared. CifAtof
 * tries the quick ShortDecimal path and falls back to strtod_l; the prefix functions report how
 * many characters a conversion uses, so a caller can tell a bare number from one with trailing
 * text. Null text gives 0.
 */
#include "cif/CifNumber.h"

#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

namespace {
// Plain decimals ("-12.345", "52.340(3)") of at most 15 digits and no exponent:
// the digits are an exact integer and 10^k an exact double, so one division
// rounds exactly as strtod does. Anything else is left to strtod.
bool ShortDecimal(const char* p, double* out) {
  static const double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned long long m = 0;
  int digits = 0, decimals = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
  if (*p == '.')
    for (++p; *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals) m = m * 10 + static_cast<unsigned>(*p - '0');
  // Digits on both sides of the point count towards the 15, so 52.340(3) gives m = 52340 and 3
  // decimals, hence 52.34. A letter or second point right after the digits may belong to a longer
  // form such as 1e5, and a leading blank leaves digits at 0; both go to strtod.
  if (digits == 0 || digits > 15 || std::isalnum(static_cast<unsigned char>(*p)) || *p == '.') return false;
  double v = static_cast<double>(m) / kTens[decimals];
  *out = negative ? -v : v;
  return true;
}
}  // namespace

double CifAtof(const char* text) {
  if (!text) return 0.0;
  double v;
  if (ShortDecimal(text, &v)) return v;
  return strtod_l(text, nullptr, CLocale());
}

std::size_t CifRealPrefixLength(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  strtod_l(text, &end, CLocale());
  return static_cast<std::size_t>(end - text);
}

int CifAtoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    // For "4294967297" v reaches 4294967297 on the last digit and the mask below leaves 1.
    v = v * 10 + static_cast<unsigned>(*p - '0');
    if (v > 0xFFFFFFFFull) v &= 0xFFFFFFFFull;  // keep 32 bits: wraps like a 32-bit atoi, never overflows
    ++p;
  }
  unsigned int u = static_cast<unsigned int>(v);
  // Negating as unsigned keeps "-2147483648" defined, where negating an int would overflow.
  if (negative) u = 0u - u;
  return static_cast<int>(u);
}

std::size_t CifIntegerPrefixLength(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  const char* sign = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  // Blanks and a sign without digits count as 0, while "-12x" gives 3.
  if (p == digits) return 0;
  (void)sign;
  return static_cast<std::size_t>(p - text);
}

int CifFormatReal(char* buffer, std::size_t size, double value) {
  if (!buffer || size == 0) return 0;
  // uselocale switches the calling thread only, so the old locale has to be put back before
  // returning.
  locale_t previous = uselocale(CLocale());
  int n = std::snprintf(buffer, size, "%lf", value);
  uselocale(previous);
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  return static_cast<std::size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

int CifEsdFromText(const char* valueText, double* esd) {
  if (!valueText || !esd) return 0;
  const char* open = std::strchr(valueText, '(');
  if (!open || !std::isdigit(static_cast<unsigned char>(open[1]))) return 0;
  // The number before the parenthesis: its decimals and exponent set the scale.
  const char* p = valueText;
  while (IsBlank(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  int decimals = 0;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) { ++p; digits = true; }
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) { ++p; ++decimals; digits = true; }
  }
  if (!digits) return 0;
  int exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = (*q++ == '-');
    if (!std::isdigit(static_cast<unsigned char>(*q))) return 0;
    int e = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) {
      // Growth stops once e reaches 10000, so a long exponent cannot overflow the int.
      if (e < 10000) e = e * 10 + (*q - '0');
      ++q;
    }
    exponent = negative ? -e : e;
    p = q;
  }
  // The number must end exactly at the parenthesis: "1.5 (3)" gives 0.
  if (p != open) return 0;
  double units = 0;
  const char* q = open + 1;
  while (std::isdigit(static_cast<unsigned char>(*q))) units = units * 10 + (*q++ - '0');
  // Text after the closing parenthesis is ignored. For "12.5e-1(3)" decimals is 1 and exponent is
  // -1, so the result is 3 * 10^-2 = 0.03.
  if (*q != ')') return 0;
  *esd = units * std::pow(10.0, static_cast<double>(exponent - decimals));
  return 1;
}
