// Operator text: reading and writing the general-position notation.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "formats/SymopText.h"
#include "tests/common/TestSupport.h"

namespace {

// Checks the conversion between operator texts such as "-x,y+1/2,z" and 4x4 matrices, in both
// directions, and that of single coefficient or translation texts. Tables pair each text with the
// matrix rows it stands for; the decoding tests compare the matrix read, the encoding tests both
// the text written and the matrix afterwards. Encoding changes its input, since translations are
// reduced to [0, 1) and snapped to common fractions in place, so round trips compare with the
// matrix after encoding. Buffer limits, refused texts and a comma-decimal locale are covered too.
struct Row {
  double x, y, z, t;
};

// The three upper rows get a tolerance because common fractions are stored in single precision, so
// 2/3 is off by about 2e-8. The bottom row must be exactly 0 0 0 1.
void ExpectRows(const TMatrix& m, const Row (&rows)[3], const std::string& what) {
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(m(r, 0), rows[r].x, 1e-6) << what << " row " << r;
    EXPECT_NEAR(m(r, 1), rows[r].y, 1e-6) << what << " row " << r;
    EXPECT_NEAR(m(r, 2), rows[r].z, 1e-6) << what << " row " << r;
    EXPECT_NEAR(m(r, 3), rows[r].t, 1e-6) << what << " row " << r;
  }
  EXPECT_EQ(m(3, 0), 0.0) << what;
  EXPECT_EQ(m(3, 1), 0.0) << what;
  EXPECT_EQ(m(3, 2), 0.0) << what;
  EXPECT_EQ(m(3, 3), 1.0) << what;
}

// Starts from all zeros, so the corner element has to be set to 1 here; the rows fill only the
// upper three.
TMatrix MakeOp(const Row (&rows)[3]) {
  TMatrix m(0.0);
  m(3, 3) = 1.0;
  for (int r = 0; r < 3; ++r) {
    m(r, 0) = rows[r].x;
    m(r, 1) = rows[r].y;
    m(r, 2) = rows[r].z;
    m(r, 3) = rows[r].t;
  }
  return m;
}

// The rows hold the values as written: decoding does not reduce translations, so "x+1" expects 1
// and "z-1/2" expects -0.5.
struct DecodeCase {
  const char* text;
  Row rows[3];
};

const double kThird = 1.0 / 3.0, kSixth = 1.0 / 6.0;

const DecodeCase kDecodeCases[] = {
    {"x,y,z", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {"-x,y+1/2,-z+1/2", {{-1, 0, 0, 0}, {0, 1, 0, 0.5}, {0, 0, -1, 0.5}}},
    {"x-y,x,z+1/6", {{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, kSixth}}},
    {"x-y,x,z+5/6", {{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 5 * kSixth}}},
    {"-y,x-y,z+1/3", {{0, -1, 0, 0}, {1, -1, 0, 0}, {0, 0, 1, kThird}}},
    {"-x+y,-x,z+2/3", {{-1, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 2 * kThird}}},
    {"y+3/4,x+1/4,-z+3/4", {{0, 1, 0, 0.75}, {1, 0, 0, 0.25}, {0, 0, -1, 0.75}}},
    {"-x+1/8,-y+3/8,-z+7/8", {{-1, 0, 0, 0.125}, {0, -1, 0, 0.375}, {0, 0, -1, 0.875}}},
    // Whole and fractional coefficients.
    {"-2x,y,z", {{-2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {"-x+2y,2x-y,3z", {{-1, 2, 0, 0}, {2, -1, 0, 0}, {0, 0, 3, 0}}},
    {"2*x,1/2y,z", {{2, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 1, 0}}},
    {"x+z,-x+y+z,-y+z", {{1, 0, 1, 0}, {-1, 1, 1, 0}, {0, -1, 1, 0}}},
    // Blanks, upper case and terms in any order.
    {" -X , Y+1/2 , -z+1/2 ", {{-1, 0, 0, 0}, {0, 1, 0, 0.5}, {0, 0, -1, 0.5}}},
    {"1/2+x,y,z", {{1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {"1/2-y,1/2+x,-1/4+z", {{0, -1, 0, 0.5}, {1, 0, 0, 0.5}, {0, 0, 1, -0.25}}},
    // Translations without "/" keep their value.
    {"x+0.5,y,z", {{1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {"x,y+0.125,z-0.25", {{1, 0, 0, 0}, {0, 1, 0, 0.125}, {0, 0, 1, -0.25}}},
    {"x+1,y,z", {{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {"x+.5,y,z", {{1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    // A negative translation is read as written.
    {"-x,-y,z-1/2", {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, -0.5}}},
    // A fraction outside the common ones.
    {"x+5/7,y,z", {{1, 0, 0, 5.0 / 7.0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
};

TEST(SymopTextTest, DecodesGeneralPositionTexts) {
  for (const DecodeCase& c : kDecodeCases) {
    TMatrix m;
    std::string error;
    EXPECT_TRUE(DecodeGeneralSymop(c.text, &m, &error)) << c.text << ": " << error;
    ExpectRows(m, c.rows, c.text);
  }
}

// The second row holds the identity, so reading any row but the first would give a different
// matrix.
TEST(SymopTextTest, DecodesTheFirstRowOfATextArray) {
  char text[3][128] = {};
  std::strcpy(text[0], "-y,x,z+1/4");
  std::strcpy(text[1], "x,y,z");
  TMatrix m;
  EXPECT_TRUE(DecodeGeneralSymop(text, &m));
  ExpectRows(m, {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0.25}}, "array");
}

TEST(SymopTextTest, RefusesTextsThatAreNoOperator) {
  const char* bad[] = {
      "x,y",          // two components
      "x,y,z,x",      // four
      "x,y,q",        // unknown letter
      "x,y,z+1/0",    // zero denominator
      "x,y,z+1/",     // no denominator
      "x,y,1/2",      // no axis letter in a component
      "x,y,z+",       // dangling sign
      "x,,z",         // empty component
      "x,y,z*2",      // '*' without a letter after it
      "x,y2,z",       // a number glued after an axis letter
  };
  for (const char* text : bad) {
    TMatrix m;
    std::string error;
    EXPECT_FALSE(DecodeGeneralSymop(text, &m, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    // The matrix started as the identity, and a refused text must not leave it with a cleared
    // corner.
    EXPECT_EQ(m(3, 3), 1.0) << text;
  }
  TMatrix m;
  // The cast gives the null a text pointer type, which selects the overload for plain C strings.
  EXPECT_FALSE(DecodeGeneralSymop(static_cast<const char*>(nullptr), &m));
}

TEST(SymopTextTest, LongTextsAreReadWithoutAFixedBuffer) {
  // Each component is far longer than 31 characters; nothing is cut or overrun.
  std::string pad(300, ' ');
  // Blanks also stand inside a term, between "+" and "3/4", so they must be skipped there and not
  // only around the commas.
  std::string text = pad + "-x" + pad + "+1/2" + pad + "," + pad + "y" + pad + "," + "z" + pad + "+" + pad + "3/4";
  TMatrix m;
  EXPECT_TRUE(DecodeGeneralSymop(text, &m));
  ExpectRows(m, {{-1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, 0.75}}, "padded");
  std::string many = "x";
  // With 200 terms of "+0" before "+1/4", the first component alone runs to 405 characters and its
  // translation must still come to 0.25.
  for (int i = 0; i < 200; ++i) many += "+0";
  many += "+1/4,y,z";
  EXPECT_TRUE(DecodeGeneralSymop(many, &m));
  EXPECT_NEAR(m(0, 3), 0.25, 1e-7);
}

// The input and the stored rows differ where the encoder changes a translation: 0.6667 goes in and
// 2/3 stays in the matrix.
struct EncodeCase {
  Row rows[3];
  const char* text;
  Row stored[3];  // what the encoder leaves in the matrix
};

const EncodeCase kEncodeCases[] = {
    {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, "x,y,z", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {{{-1, 0, 0, 0}, {0, 1, 0, 0.5}, {0, 0, -1, 0.5}},
     "-x,y+1/2,-z+1/2",
     {{-1, 0, 0, 0}, {0, 1, 0, 0.5}, {0, 0, -1, 0.5}}},
    {{{0, -1, 0, 0}, {1, -1, 0, 0}, {0, 0, 1, kThird}},
     "-y,x-y,z+1/3",
     {{0, -1, 0, 0}, {1, -1, 0, 0}, {0, 0, 1, kThird}}},
    {{{-1, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, kThird}},
     "-x+y,-x,z+1/3",
     {{-1, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, kThird}}},
    {{{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 5 * kSixth}},
     "x-y,x,z+5/6",
     {{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 5 * kSixth}}},
    // An uncommon translation is written as a decimal that reads back.
    {{{1, 0, 0, 0.1}, {0, 1, 0, 0}, {0, 0, 1, 0}}, "x+0.100,y,z", {{1, 0, 0, 0.1}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    // Close to a common fraction: snapped to it.
    {{{1, 0, 0, 0}, {0, 1, 0, 0.6667}, {0, 0, 1, 0}}, "x,y+2/3,z", {{1, 0, 0, 0}, {0, 1, 0, 2.0 / 3.0}, {0, 0, 1, 0}}},
    // Negative and whole translations are brought into [0, 1) first.
    {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, -0.5}}, "-x,-y,z+1/2", {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0.5}}},
    {{{1, 0, 0, -0.25}, {0, 1, 0, 1.25}, {0, 0, 1, -1.0}}, "x+3/4,y+1/4,z", {{1, 0, 0, 0.75}, {0, 1, 0, 0.25}, {0, 0, 1, 0}}},
    {{{1, 0, 0, -0.1}, {0, 1, 0, 0}, {0, 0, 1, 0.9999999}}, "x+0.900,y,z", {{1, 0, 0, 0.9}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    // Whole and fractional coefficients.
    {{{-2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, "-2x,y,z", {{-2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {{{0.5, 0.5, 0, 0}, {-0.5, 0.5, 0, 0}, {0, 0, 1, 0}}, "1/2x+1/2y,-1/2x+1/2y,z",
     {{0.5, 0.5, 0, 0}, {-0.5, 0.5, 0, 0}, {0, 0, 1, 0}}},
};

TEST(SymopTextTest, EncodesOperatorsAndSnapsTheStoredTranslations) {
  for (const EncodeCase& c : kEncodeCases) {
    // A fresh matrix for each case, because the encoder writes into it and the last check reads
    // what it left.
    TMatrix m = MakeOp(c.rows);
    char text[kSymopTextSize];
    EXPECT_TRUE(EncodeGeneralSymop(text, &m));
    EXPECT_STREQ(text, c.text);
    ExpectRows(m, c.stored, c.text);
  }
}

TEST(SymopTextTest, FractionsAreStoredAsTheirSinglePrecisionValues) {
  TMatrix m;
  m(2, 3) = 0.6667;
  EXPECT_EQ(EncodeGeneralSymop(&m), "x,y,z+2/3");
  // The snapped value is the float quotient widened to double, not the double 2.0 / 3.0. The
  // decoder has to form its fractions the same way, or the exact comparison below fails.
  EXPECT_EQ(m(2, 3), static_cast<double>(2.0f / 3.0f));
  TMatrix back;
  ASSERT_TRUE(DecodeGeneralSymop("x,y,z+2/3", &back));
  EXPECT_EQ(back, m);  // exact: the text reads back to the stored operator
}

// Every text the encoder writes reads back to the operator it leaves in the matrix.
TEST(SymopTextTest, WriteThenReadGivesTheSameOperator) {
  // Mixes common fractions, values that only decimals can express, values outside [0, 1) and
  // values close to 0 or 1.
  const double translations[] = {0.0,  0.5,   -0.5,  1.0 / 3,   -2.0 / 3, 0.25, -0.75,   1.0 / 6, 0.875,
                                 0.1,  -0.1,  0.123, 0.1234567, 2.75,     -3.2, 0.99999, 1e-9,    0.0005};
  // Nine entries row by row; the last set has coefficients beyond one and reads "2x,-3y+z,z".
  const int rotations[][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},   {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, -1, 0, 1, -1, 0, 0, 0, 1},
                              {-1, 1, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 1, 1, 0, 0, 0, 1, 0},  {2, 0, 0, 0, -3, 1, 0, 0, 1}};
  int checked = 0;
  for (const auto& rot : rotations)
    for (double tx : translations)
      for (double tz : translations) {
        TMatrix m(0.0);
        m(3, 3) = 1.0;
        // k / 3 is the row and k % 3 the column, so k = 5 fills row 1, column 2.
        for (int k = 0; k < 9; ++k) m(k / 3, k % 3) = rot[k];
        m(0, 3) = tx;
        // The middle row takes the opposite sign, so each pass with a nonzero tz encodes a
        // positive and a negative translation together.
        m(1, 3) = -tz;
        m(2, 3) = tz;
        char text[kSymopTextSize];
        ASSERT_TRUE(EncodeGeneralSymop(text, &m));
        // The upper bound is strict: a translation that rounds up to a whole cell must be stored
        // as 0, not 1.
        for (int r = 0; r < 3; ++r) {
          EXPECT_GE(m(r, 3), 0.0) << text;
          EXPECT_LT(m(r, 3), 1.0) << text;
        }
        TMatrix back;
        std::string error;
        ASSERT_TRUE(DecodeGeneralSymop(text, &back, &error)) << text << ": " << error;
        // The comparison is with m as the encoder left it, not with tx and tz: -3.2 has become 0.8
        // by now. That is why the tolerance can be far tighter than in the tables.
        for (int e = 0; e < 16; ++e) EXPECT_NEAR(back.m[e], m.m[e], 1e-12) << text;
        ++checked;
      }
  EXPECT_EQ(checked, 6 * 18 * 18);
}

TEST(SymopTextTest, RefusesTextsLongerThanTheBuffer) {
  TMatrix m(0.0);
  m(3, 3) = 1.0;
  // No coefficient is a whole number or a common fraction (the first row is about 0.247, 1.247,
  // 2.247), so each needs decimals and the text grows long.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = 0.1234567 * (r + 2) + c;
  // The overload returning a string has no length limit, which shows that the text really exceeds
  // the buffer used below.
  std::string full = EncodeGeneralSymop(&m);
  ASSERT_GT(full.size(), 63u);
  // The eight spare bytes lie beyond the default size the encoder assumes; their fill letter
  // reveals a write past it.
  char text[kSymopTextSize + 8];
  std::memset(text, 'Q', sizeof text);
  EXPECT_FALSE(EncodeGeneralSymop(text, &m));
  EXPECT_STREQ(text, "");
  EXPECT_EQ(text[kSymopTextSize], 'Q');  // nothing written past the buffer
  // Just one message after both calls: the refusal is reported to the user once, and the string
  // overload adds none.
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("longer than 63 characters"));

  TMatrix shortOp;
  shortOp(0, 3) = 0.5;
  char small[6];
  EXPECT_FALSE(EncodeGeneralSymop(small, &shortOp, sizeof small));  // "x+1/2,y,z" needs 10
  EXPECT_STREQ(small, "");
  // The boundary case: nine characters and the terminator fill the ten bytes completely.
  char exact[10];
  EXPECT_TRUE(EncodeGeneralSymop(exact, &shortOp, sizeof exact));
  EXPECT_STREQ(exact, "x+1/2,y,z");
}

// Only the number counts: in "-x+2" the axis term is passed over and the result is 2.
TEST(SymopTextTest, DecodesValueTexts) {
  struct Case {
    const char* text;
    float value;
    bool ok;
  } cases[] = {
      {"1/2", 0.5f, true},    {"-1/3", -1.0f / 3, true}, {"+2", 2.0f, true},     {"-2", -2.0f, true},
      {"-x+2", 2.0f, true},   {"x-3/4", -0.75f, true},   {"0.25", 0.25f, true},  {"7/8", 0.875f, true},
      {"5/7", 5.0f / 7, true}, {"12", 12.0f, true},      {"abc", 0.0f, false},   {"", 0.0f, false},
      {"1/0", 0.0f, false},
  };
  for (const Case& c : cases) {
    // Starts from a value no case expects, so a refused text must really set the result to 0.
    float v = -99.0f;
    EXPECT_EQ(DecodeValueText(c.text, &v), c.ok) << c.text;
    EXPECT_NEAR(v, c.value, 1e-6) << c.text;
  }
}

// A coefficient of 1 gives an empty text because it is not written before an axis letter ("x", not
// "1x"). Values very near 1 or another whole number are treated as that number, so 3.004 gives
// "3".
TEST(SymopTextTest, EncodesValueTexts) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{1.0f, ""}, {1.0004f, ""}, {0.5f, "1/2"}, {0.6667f, "2/3"}, {0.125f, "1/8"},
               {2.0f, "2"}, {3.004f, "3"}, {0.3f, "0.3"}, {1.75f, "1.75"}};
  for (const Case& c : cases) {
    char text[32];
    EncodeValueText(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Two bytes leave room for one character of "1/2". Unlike the operator encoder, which empties a
  // buffer that is too small, this one keeps the part that fits.
  char tiny[2];
  EncodeValueText(0.5f, tiny, sizeof tiny);  // cut, never overrun
  EXPECT_EQ(std::strlen(tiny), 1u);
}

// This pair accepts only the coefficients -1, 0 and 1, so "2x" is refused here although the
// general decoder reads it. Translations are handled alike, and -0.5 is again written and stored
// as 1/2.
TEST(SymopTextTest, UnitCoefficientVariants) {
  TMatrix m;
  EXPECT_TRUE(DecodeSymop("-x,y+1/2,-z+1/2", &m));
  ExpectRows(m, {{-1, 0, 0, 0}, {0, 1, 0, 0.5}, {0, 0, -1, 0.5}}, "unit");
  EXPECT_TRUE(DecodeSymop("x-y,x,z+0.5", &m));
  ExpectRows(m, {{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0.5}}, "unit decimal");
  std::string error;
  EXPECT_FALSE(DecodeSymop("2x,y,z", &m, &error));
  EXPECT_NE(error.find("-1, 0 or 1"), std::string::npos);

  TMatrix op = MakeOp({{-1, 1, 0, -0.5}, {-1, 0, 0, 0}, {0, 0, 1, 1.0 / 3}});
  char text[kSymopTextSize];
  EXPECT_TRUE(EncodeSymop(text, &op));
  EXPECT_STREQ(text, "-x+y+1/2,-x,z+1/3");
  EXPECT_EQ(op(0, 3), 0.5);
}

// A comma-decimal locale changes neither direction.
TEST(SymopTextTest, DecimalsDoNotDependOnTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the text behind the returned
  // pointer.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // Systems spell the same locale in two ways. A failed call changes nothing, so skipping needs no
  // restoring.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  TMatrix m;
  bool ok = DecodeGeneralSymop("x+0.125,y-0.5,z", &m);
  TMatrix op;
  op(0, 3) = 0.1;
  std::string text = EncodeGeneralSymop(&op);
  char coef[32];
  EncodeValueText(1.75f, coef);
  float v = 0;
  bool valueOk = DecodeValueText("2.5", &v);
  // Results are collected first and checked only after the locale is back, so a failed check
  // cannot leave the comma locale to later tests.
  std::setlocale(LC_ALL, saved.c_str());
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(ok);
  EXPECT_EQ(m(0, 3), 0.125);
  EXPECT_EQ(m(1, 3), -0.5);
  EXPECT_EQ(text, "x+0.100,y,z");
  EXPECT_STREQ(coef, "1.75");
  EXPECT_TRUE(valueOk);
  EXPECT_EQ(v, 2.5f);
}

}  // namespace
