// Reading reals: every text reads to exactly what the C library's conversion gives.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cif/CifNumber.h"

namespace {
double Reference(const char* text) {
  // The locale is created once and reused. Naming "C" explicitly keeps the decimal point a "."
  // whatever locale the process runs in.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text, nullptr, c);
}

void ExpectSameBits(const char* text) {
  double got = CifAtof(text), want = Reference(text);
  // Comparing bytes tells -0 from 0 and lets a NaN equal itself, neither of which == would do.
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << ": " << got << " vs " << want;
}
}  // namespace

TEST(CifNumber, RealsReadExactlyAsTheCLibrary) {
  // Several texts are numbers only in part: "52.340(3)" must read as 52.34, and "1.2.3" as 1.2.
  const char* cases[] = {"0",       "-0",        "-0.0",          "+1.5",           ".5",          "5.",
                         "-.25",    "52.340(3)", "104.32(2)",     "0.1",            "0.3",         "1.00",
                         "123456789012345", "1234567890123456", "0.000000000000001", "9.99999999999999",
                         "1e3",     "1.5E-2",    "0x1p3",         "inf",            "-nan",        " 7.25",
                         "12.5abc", "1.2.3",     ".",             "-",              "",            "?",
                         "1,5",     "3.14159265358979", "2.718281828459045", "17.0)"};
  for (const char* text : cases) ExpectSameBits(text);
}

TEST(CifNumber, GeneratedCoordinatesReadExactly) {
  char text[64];
  for (int i = 0; i < 20000; ++i) {
    // The first form walks from -500.000 to about 533.948; the second varies the decimals from 0
    // to 14.
    std::snprintf(text, sizeof text, "%.3f", -500.0 + i * 0.0517);
    ExpectSameBits(text);
    std::snprintf(text, sizeof text, "%.*f", i % 15, 1.0 / (1 + i));
    ExpectSameBits(text);
  }
}
