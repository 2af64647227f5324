// Locale-independent scanning, and the element loader under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "tests/common/TestSupport.h"
#include "formats/AtomData.h"
#include "formats/TextScan.h"

namespace {

// Checks the scanners that read numbers and words through a moving text pointer, and the element
// loader. The table of doubles is run twice by CheckDoubles, once as the test starts and once
// under a German locale, where the C library takes the comma as decimal sign. The last test loads
// the element data before, during and after that locale and compares the values.
struct DoubleCase {
  const char* text;
  bool ok;
  double value;
  const char* rest;
};

const DoubleCase kDoubleCases[] = {
    {"  1.5x", true, 1.5, "x"},      {"-2e3 4", true, -2000.0, " 4"}, {".5", true, 0.5, ""},
    {"+0.25", true, 0.25, ""},        {"7.", true, 7.0, ""},           {"1,5", true, 1.0, ",5"},
    {"abc", false, 0, "abc"},         {"+-1", false, 0, "+-1"},        {"", false, 0, ""},
    {"  -", false, 0, "  -"},         {"1.5e-3", true, 0.0015, ""},     {"\t\n3", true, 3.0, ""},
};

void CheckDoubles() {
  for (const DoubleCase& c : kDoubleCases) {
    const char* p = c.text;
    double v = -99.0;
    EXPECT_EQ(ScanDouble(p, v), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    // After a success the pointer stands at the first character not used; after a failure it has
    // not moved, so "  -" keeps even its blanks.
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

}  // namespace

TEST(TextScan, Doubles) { CheckDoubles(); }

TEST(TextScan, IntegersAndHex) {
  struct Case {
    const char* text;
    bool ok;
    long value;
  } ints[] = {{" 42 ", true, 42}, {"-7x", true, -7}, {"+3", true, 3}, {"x1", false, 0}, {"", false, 0}},
    hex[] = {{"121200", true, 0x121200}, {"989898", true, 0x989898}, {"0x1f", true, 31}, {"12", true, 0x12}, {"g", false, 0}};
  for (const Case& c : ints) {
    const char* p = c.text;
    long v = -99;
    EXPECT_EQ(ScanInt(p, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
  for (const Case& c : hex) {
    const char* p = c.text;
    long v = -99;
    EXPECT_EQ(ScanHex(p, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(TextScan, WordsAreBounded) {
  const char* p = "  Uranium92 next";
  // Room for three letters and the end mark: "Uranium92" is stored as "Ura", but the pointer
  // passes the whole word, so the next scan starts at "next".
  char word[4];
  ASSERT_TRUE(ScanWord(p, word, sizeof word));
  EXPECT_STREQ(word, "Ura");
  EXPECT_STREQ(p, " next");
  ASSERT_TRUE(ScanWord(p, word, sizeof word));
  EXPECT_STREQ(word, "nex");
  EXPECT_FALSE(ScanWord(p, word, sizeof word));

  // sscanf-like counting: the word, then as many floats as convert.
  char symbol[8];
  float v[4] = {};
  EXPECT_EQ(ScanWordAndFloats("C 0.78 0.5 0.25 0.125 * comment", symbol, sizeof symbol, v, 4), 5);
  EXPECT_STREQ(symbol, "C");
  EXPECT_FLOAT_EQ(v[3], 0.125f);
  // The word and two floats make 3; scanning stops at "oops", so the 0.2 behind it is not counted.
  EXPECT_EQ(ScanWordAndFloats("Fe 1.32 0.1 oops 0.2", symbol, sizeof symbol, v, 4), 3);
  EXPECT_EQ(ScanWordAndFloats("   ", symbol, sizeof symbol, v, 4), 0);
  EXPECT_EQ(ScanWordAndFloats("Averyverylongsymbol 1 2 3 4", symbol, sizeof symbol, v, 4), 5);
  EXPECT_STREQ(symbol, "Averyve");
}

TEST(CommaDecimalLocale, ScanningAndLoadingGiveTheSameNumbers) {
  LoadAtomData();
  ASSERT_EQ(gAtomDataList.size(), 94);
  // Values are copied, not pointers, since the later loads fill the same globals again.
  std::vector<float> radii(gCovRad, gCovRad + 92);
  std::vector<float> reds;
  for (int z = 0; z < 92; ++z) reds.push_back(gColors[z].red);
  std::vector<float> listRadii;
  for (const AtomData* e : gAtomDataList) listRadii.push_back(e->radius);

  {
    LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is missing: run scripts/install-deps";
    // The locale is really in force: the C library now reads "0.78" as 0.
    float probe = -1.0f;
    // The C library stops at the point, which shows that the locale has taken effect.
    std::sscanf("0.78", "%f", &probe);
    ASSERT_EQ(probe, 0.0f);

    CheckDoubles();
    LoadAtomData();
    ASSERT_EQ(gAtomDataList.size(), 94);
    for (int z = 0; z < 92; ++z) {
      EXPECT_EQ(gCovRad[z], radii[static_cast<size_t>(z)]) << chemsymb[z];
      EXPECT_EQ(gColors[z].red, reds[static_cast<size_t>(z)]) << chemsymb[z];
    }
    for (int i = 0; i < gAtomDataList.size(); ++i) EXPECT_EQ(gAtomDataList[i]->radius, listRadii[static_cast<size_t>(i)]);
    EXPECT_FLOAT_EQ(gCovRad[5], 0.78f);
  }
  // Loads once more outside the block, so that later tests do not use data read under the German
  // locale.
  LoadAtomData();
}
