/*
 * Stateless arithmetic helpers: tolerant integer tests, angle conversion, text and byte coding,
 * distance to a line and closed-form Bessel functions. The pointer forms change the caller's value
 * in place, and the buffer forms trust the caller for the room they write into. The public line
 * functions turn either point type into floats and share one projection, so hit tests and closest
 * points agree with each other.
 */
#include "core/Numerics.h"

#include <QPoint>
#include <cmath>
#include <cstring>

#include "core/Geometry.h"

// Works on |x| and puts the sign back: 0.995 gives floor(1.495) = 1 and lies 0.005 away, so it
// becomes 1. The last test also turns the -0 that copysign makes of -0.004 into plain 0.
float CheckZeroOne(float x) {
  float a = std::fabs(x);
  float n = std::floor(a + 0.5f);
  float r = x;
  if (std::fabs(a - n) < 0.01f) r = std::copysign(n, x);
  if (std::fabs(r) < 1e-5f) r = 0.0f;
  return r;
}

// Adding 0.5 moves whole numbers to the middle of a unit, away from the jump of trunc: 2.995 gives
// 3.495, whose fraction is 0.005 short of 0.5, so it passes; 2.5 gives 3.0 and fails.
bool IsInteger(double x) {
  double a = std::fabs(x) + 0.5;
  return std::fabs(a - std::trunc(a) - 0.5) < 0.01;
}

bool IsInteger(double* x) {
  if (!IsInteger(*x)) return false;
  double n = std::trunc(std::fabs(*x) + 0.5);
  *x = *x < 0.0 ? -n : n;
  return true;
}

// Works on a double copy, so a failed test leaves the caller's float untouched.
bool IsInteger(float* x) {
  double v = *x;
  if (!IsInteger(&v)) return false;
  *x = static_cast<float>(v);
  return true;
}

// Zero and negative n are refused without a test of their own: their logarithm is infinite or NaN,
// the difference becomes NaN, and the comparison is false.
bool IsPower2(int n) {
  double l = std::log2(static_cast<double>(n));
  return std::fabs(l - std::round(l)) <= 0.001;
}

// Nearest by exponent, not by distance: 5 has log2 of about 2.32 and gives 4, while 6 has about
// 2.58 and gives 8.
long NearestPowerOf2(int n) {
  float e = std::log(static_cast<float>(n)) / std::log(2.0f);
  return 1L << inear(e);
}

// Exact up to 12! = 479001600; 13! is the first to wrap.
uint32_t factorial(int n) {
  if (n < 0) return 0;
  uint32_t f = 1;
  for (int i = 2; i <= n; ++i) f *= static_cast<uint32_t>(i);
  return f;
}

// asin(1) is a quarter turn, the 90 degrees divided by: 180 becomes 2 asin(1), which is Pi.
void DegreeToRad(double* value) { *value = *value * std::asin(1.0) / 90.0; }
void DegreeToRad(float* value) { *value = *value * static_cast<float>(std::asin(1.0)) / 90.0f; }
void RadToDegree(double* value) { *value = *value * 90.0 / std::asin(1.0); }
void RadToDegree(float* value) { *value = *value * 90.0f / static_cast<float>(std::asin(1.0)); }
double radians(double d) { return static_cast<float>(d * std::asin(1.0) / 90.0); }
double degrees(double r) { return static_cast<float>(r * 90.0 / std::asin(1.0)); }

// trunc drops whole turns towards zero, so the result keeps the sign of x: -7 becomes about
// -0.717, not a positive angle.
double mod2Pi(double x) {
  double turns = x / TwoPi;
  if (std::fabs(turns) > 1.0) return x - std::trunc(turns) * TwoPi;
  return x;
}

double mod360(double x) {
  double turns = x / 360.0;
  if (std::fabs(turns) > 1.0) return x - std::trunc(turns) * 360.0;
  return x;
}

// "1a-F" gives 1, then 26, skips the dash and ends at 26 * 16 + 15 = 431. The text must be
// writable, because of the upper-casing.
unsigned atox(char* text) {
  unsigned v = 0;
  for (char* p = text; *p && *p != ' '; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    if (*p >= '0' && *p <= '9')
      v = v * 16 + static_cast<unsigned>(*p - '0');
    else if (*p >= 'A' && *p <= 'F')
      v = v * 16 + static_cast<unsigned>(*p - 'A' + 10);
  }
  return v;
}

unsigned atoo(char* text) {
  unsigned v = 0;
  for (const char* p = text; *p >= '0' && *p <= '7'; ++p) v = v * 8 + static_cast<unsigned>(*p - '0');
  return v;
}

// Characters after the second are ignored. The unsigned casts keep bytes above 127 from turning
// negative and spoiling the sum.
uint16_t TagToNum(const char* tag) {
  if (!tag || !tag[0]) return 0;
  auto c0 = static_cast<unsigned char>(tag[0]);
  if (!tag[1]) return c0;
  return static_cast<uint16_t>(c0 * 256 + static_cast<unsigned char>(tag[1]));
}

void NumToTag(char* buffer, uint16_t n) {
  if (n < 256) {
    buffer[0] = static_cast<char>(n);
    buffer[1] = 0;
  } else {
    buffer[0] = static_cast<char>(n >> 8);
    buffer[1] = static_cast<char>(n & 0xff);
    buffer[2] = 0;
  }
}

// The range 65 to 122 also takes in the six characters between Z and a, such as the underscore, so
// they stay in the symbol. symbol must not share storage with name: its closing NUL would
// overwrite the start of the tag before it is copied.
void DecodeAtomName(const char* name, char* symbol, char* tag) {
  size_t i = 0;
  while (name[i] && static_cast<unsigned char>(name[i]) >= 65 && static_cast<unsigned char>(name[i]) <= 122) {
    symbol[i] = name[i];
    ++i;
  }
  symbol[i] = 0;
  std::strcpy(tag, name + i);
}

// Both lengths are taken before anything is written, and memmove allows overlap, so symbol may be
// the name buffer itself.
void EncodeAtomName(char* name, const char* symbol, const char* tag) {
  size_t ls = std::strlen(symbol), lt = std::strlen(tag);
  std::memmove(name, symbol, ls);
  std::memmove(name + ls, tag, lt);
  name[ls + lt] = 0;
}

void ByteSwap(void* data, short length) {
  if (length <= 0) return;
  if (length > 8) length = 8;
  auto* b = static_cast<unsigned char*>(data);
  for (int i = 0, j = length - 1; i < j; ++i, --j) {
    unsigned char t = b[i];
    b[i] = b[j];
    b[j] = t;
  }
}

uint16_t ByteSwapShort(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t ByteSwapLong(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

float ByteSwapFloat(uint32_t bits) {
  uint32_t s = ByteSwapLong(bits);
  float f;
  std::memcpy(&f, &s, sizeof f);
  return f;
}

namespace {
// Projection p' = t a + (1 - t) b with t = ((b - a).(b - p)) / |b - a|^2, in single precision.
void Project(float px, float py, float ax, float ay, float bx, float by, float& qx, float& qy) {
  float dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  if (len2 == 0.0f) {  // a degenerate line: its only point
    qx = ax;
    qy = ay;
    return;
  }
  // t is not clamped: 1 at a, 0 at b, and outside that range beyond the ends.
  float t = (dx * (bx - px) + dy * (by - py)) / len2;
  qx = t * ax + (1.0f - t) * bx;
  qy = t * ay + (1.0f - t) * by;
}

// 16 is 4 pixels squared, which saves a root. The box then cuts off the endless line: for a
// segment from (0, 0) to (10, 0), the point (13, 0) hits but (15, 0) misses, though its distance
// to the line is 0. The negated test also refuses NaN.
bool CloseToLine(float px, float py, float ax, float ay, float bx, float by) {
  float qx, qy;
  Project(px, py, ax, ay, bx, by, qx, qy);
  float d2 = (px - qx) * (px - qx) + (py - qy) * (py - qy);
  if (!(d2 < 16.0f)) return false;
  float left = std::min(ax, bx) - 4, right = std::max(ax, bx) + 4;
  float top = std::min(ay, by) - 4, bottom = std::max(ay, by) + 4;
  return px >= left && px <= right && py >= top && py <= bottom;
}
}  // namespace

bool isCloseToLine(const QPoint& p, const QPoint& a, const QPoint& b) {
  return CloseToLine(p.x(), p.y(), a.x(), a.y(), b.x(), b.y());
}

bool isCloseToLine(const FPoint& p, const FPoint& a, const FPoint& b) {
  return CloseToLine(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(a.x),
                     static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
}

FPoint closestPointInLine(const QPoint& p, const QPoint& a, const QPoint& b) {
  float qx, qy;
  Project(p.x(), p.y(), a.x(), a.y(), b.x(), b.y(), qx, qy);
  return FPoint(qx, qy);
}

FPoint closestPointInLine(const FPoint& p, const FPoint& a, const FPoint& b) {
  float qx, qy;
  Project(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(a.x), static_cast<float>(a.y),
          static_cast<float>(b.x), static_cast<float>(b.y), qx, qy);
  return FPoint(qx, qy);
}

float sphericaljn(int n, float x) {
  // The formulas divide by x, so the limits at zero are given directly: 1 for order 0 and 0 for
  // the others.
  if (x == 0.0f) return n == 0 ? 1.0f : 0.0f;
  float s = std::sin(x), c = std::cos(x);
  switch (n) {
    case 0: return s / x;
    case 1: return s / (x * x) - c / x;
    case 2: return (3.0f / (x * x) - 1.0f) * s / x - 3.0f * c / (x * x);
    case 3: return (15.0f / (x * x * x) - 6.0f / x) * s / x - (15.0f / (x * x) - 1.0f) * c / x;
    default: return 0.0f;
  }
}

// These forms and those of sphericaljn obey f(n+1) = (2n+1)/x f(n) - f(n-1), which is a way to
// check them or to derive a further order.
float sphericalyn(int n, float x) {
  float s = std::sin(x), c = std::cos(x);
  switch (n) {
    case 0: return -c / x;
    case 1: return -c / (x * x) - s / x;
    case 2: return (1.0f - 3.0f / (x * x)) * c / x - 3.0f * s / (x * x);
    case 3: return (6.0f / x - 15.0f / (x * x * x)) * c / x - (15.0f / (x * x) - 1.0f) * s / x;
    default: return 0.0f;
  }
}
