#pragma once
// Numeric helpers used everywhere: rounding to pixels, angle constants and
// conversions, tolerant integer tests, label coding, byte swapping, mouse-hit
// geometry and the spherical Bessel functions.
// Random numbers are in core/Random.h.

#include <cmath>
#include <cstdint>

class QPoint;
struct FPoint;

// Angle constants. Pi equals 2 asin(1) exactly; they are compile-time constants
// so that static initialisers elsewhere may use them safely.
inline constexpr double Pi = 3.14159265358979323846;
inline constexpr double TwoPi = 2.0 * Pi;
inline constexpr double PiHalf = Pi / 2.0;
inline constexpr double gRadToDegree = 180.0 / Pi;  // = 90 / asin(1)

// Rounds half away from zero: inear(2.5) = 3, inear(-2.5) = -3, inear(-0.4) = 0.
// Values past int's range (a file's absurd coordinate seen on screen) give its
// nearest limit and NaN gives 0: converting them as they are is undefined.
inline int inear(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5);
}
inline int inear(float x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(x < 0.0f ? x - 0.5f : x + 0.5f);
}
inline int near(float x) { return inear(x); }

// Fractional part folded into [0, 1); results within 1e-9 of 0 or 1 become 0.
// Inline: the symmetry expansion calls it three times per atom.
inline double one(double x) {
  double f = x - std::trunc(x) + 1.0;
  f = f - std::trunc(f);
  if (f < 1e-9) return 0.0;
  if (std::fabs(f - 1.0) < 1e-9) return 0.0;
  return f;
}
// |x| within 0.01 of an integer n: returns n with the sign of x; |result| < 1e-5 gives 0.
float CheckZeroOne(float x);
// |x| within 0.01 of an integer.
bool IsInteger(double x);
// As above; on success the value is replaced by that integer (sign kept).
bool IsInteger(double* x);
bool IsInteger(float* x);
bool IsPower2(int n);
long NearestPowerOf2(int n);
// n! in wrapping 32-bit arithmetic; factorial(0) = 1, negative n gives 0.
uint32_t factorial(int n);

void DegreeToRad(double* value);
void DegreeToRad(float* value);
void RadToDegree(double* value);
void RadToDegree(float* value);
// Conversions rounded to single precision before they are returned.
double radians(double degreesValue);
double degrees(double radiansValue);
// Reduce by whole turns only when |x| exceeds one turn (mod360(360) = 360, mod360(370) = 10).
double mod2Pi(double x);
double mod360(double x);

// Hexadecimal value up to the first NUL or blank; other characters are skipped;
// lowercase letters in the text are upper-cased in place.
unsigned atox(char* text);
// Octal value of the leading run of digits 0..7.
unsigned atoo(char* text);
// "" -> 0, "a" -> 97, "ab" -> 97*256+98.
uint16_t TagToNum(const char* tag);
// Reverse of TagToNum; buffer holds at least 3 characters.
void NumToTag(char* buffer, uint16_t n);
// "Fe2a" -> symbol "Fe", tag "2a". symbol and tag must hold strlen(name)+1 characters.
void DecodeAtomName(const char* name, char* symbol, char* tag);
// name = symbol followed by tag; name must hold both plus the NUL.
void EncodeAtomName(char* name, const char* symbol, const char* tag);

// Reverses length bytes in place (1..8; nothing for length <= 0, clamped to 8).
void ByteSwap(void* data, short length);
uint16_t ByteSwapShort(uint16_t v);
uint32_t ByteSwapLong(uint32_t v);
float ByteSwapFloat(uint32_t bits);

// True when p lies within 4 pixels of the line through a and b and inside the
// bounding box of a and b widened by 4.
bool isCloseToLine(const QPoint& p, const QPoint& a, const QPoint& b);
bool isCloseToLine(const FPoint& p, const FPoint& a, const FPoint& b);
// Projection of p onto the infinite line through a and b.
FPoint closestPointInLine(const QPoint& p, const QPoint& a, const QPoint& b);
FPoint closestPointInLine(const FPoint& p, const FPoint& a, const FPoint& b);

// Spherical Bessel functions of the first and second kind, orders 0..3 (0 otherwise).
float sphericaljn(int n, float x);
float sphericalyn(int n, float x);
