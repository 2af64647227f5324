// Strings, arrays and the range-error handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cif/CifArray.h"
#include "cif/CifString.h"
#include "tests/cif/CifTestSupport.h"

TEST(CifBaseString, EmptyAndNullTexts) {
  CifString fromNull(static_cast<const char*>(nullptr), 1);
  EXPECT_EQ(fromNull._length, 0u);
  CifString empty(1u, 1);
  EXPECT_EQ(empty.Capacity(), 0u);
  empty += "x";
  EXPECT_EQ(Text(empty), "x");
  EXPECT_GE(empty.Capacity(), 1u);
}

TEST(CifBaseString, CopyOnWriteKeepsTheOtherText) {
  struct Case {
    const char* name;
    void (*change)(CifString&);
    const char* expected;
  } cases[] = {
      {"insert", [](CifString& s) { s.InsReplAt(1, "XY", 2, 1); }, "aXYbc"},
      {"delete", [](CifString& s) { s.DeleteAt(0, 1); }, "bc"},
      {"upper", [](CifString& s) { s.ToUpper(); }, "ABC"},
      {"index", [](CifString& s) { s[1] = 'Z'; }, "aZc"},
      {"append", [](CifString& s) { s += 'd'; }, "abcd"},
  };
  for (const Case& c : cases) {
    CifString first("abc", 1);
    CifString second(1u, 1);
    second = first;
    EXPECT_EQ(first.Rep(), second.Rep()) << c.name;
    c.change(second);
    EXPECT_EQ(Text(first), "abc") << c.name;
    EXPECT_EQ(Text(second), c.expected) << c.name;
    EXPECT_NE(first.Rep(), second.Rep()) << c.name;
    EXPECT_EQ(first.Rep()->_count, 1) << c.name;
  }
}

// Texts of a pool share chunks: every change to one of them copies it out
// first, so its neighbours and the other views of it keep their text, and the
// chunk lives as long as any view does.
TEST(CifBaseString, PoolViewsChangeAlone) {
  struct Case {
    const char* name;
    void (*change)(CifString&);
    const char* expected;
  } cases[] = {
      {"insert", [](CifString& s) { s.InsReplAt(1, "XY", 2, 1); }, "bXYeta"},
      {"delete", [](CifString& s) { s.DeleteAt(0, 1); }, "eta"},
      {"upper", [](CifString& s) { s.ToUpper(); }, "BETA"},
      {"index", [](CifString& s) { s[1] = 'Z'; }, "bZta"},
      {"append a character", [](CifString& s) { s += 'x'; }, "betax"},
      {"append a text", [](CifString& s) { s += "xy"; }, "betaxy"},
      {"clear", [](CifString& s) { s.Clear(); }, ""},
      {"assign a text", [](CifString& s) { s = "other"; }, "other"},
      {"assign its own tail", [](CifString& s) { s = s._text + 2; }, "ta"},
      {"append itself", [](CifString& s) { s += s; }, "betabeta"},
      {"blanks", [](CifString& s) { s.InsReplAt(2, " ", 1, 1); s.RemoveBlanks(); }, "beta"},
  };
  for (const Case& c : cases) {
    CifString a, b, copy, g;
    {
      CifTextPool pool(16);
      a = pool.Make("alpha", 5);
      b = pool.Make("beta", 4);
      g = pool.Make("gamma", 5);
    }  // the pool is gone; the views keep their chunk
    copy = b;
    EXPECT_EQ(a.Rep(), b.Rep()) << c.name;
    EXPECT_NE(b._text, b.Rep()->_chars) << c.name;
    c.change(b);
    EXPECT_EQ(Text(b), c.expected) << c.name;
    EXPECT_EQ(b._text[b._length], '\0') << c.name;
    EXPECT_EQ(Text(a), "alpha") << c.name;
    EXPECT_EQ(Text(copy), "beta") << c.name;
    EXPECT_EQ(std::strcmp(copy._text, "beta"), 0) << c.name;  // still ended by its zero
    EXPECT_EQ(Text(g), "gamma") << c.name;                     // a text of the next chunk
  }
  // A text longer than a chunk gets one of its own; an empty one is a plain empty string.
  CifTextPool pool(8);
  std::string big(100, 'q');
  CifString long1 = pool.Make(big.data(), 100), empty = pool.Make("x", 0);
  EXPECT_EQ(Text(long1), big);
  EXPECT_EQ(empty._length, 0u);
  EXPECT_EQ(empty._text[0], '\0');
}

TEST(CifBaseString, FixedCapacityCutsInsertions) {
  CifString s(5u, 0);
  s.InsReplAt(0, "ab", 2, 1);
  EXPECT_EQ(s.InsReplAt(2, "0123456789", 10, 1), 2u);
  EXPECT_EQ(Text(s), "ab01");
  EXPECT_EQ(s.Realloc(10, 1), 0);
}

// The capacity and increment of a buffer belong to it: a string that shares
// it keeps them when the other grows into a buffer of its own.
TEST(CifBaseString, SharedBufferKeepsItsCapacityAndIncrement) {
  CifString a(10u, 5);
  a += "abc";
  CifString b(a);
  EXPECT_EQ(b.Capacity(), 9u);
  EXPECT_EQ(b.Increment(), 5);
  a += "defghijklmnop";
  EXPECT_EQ(Text(a), "abcdefghijklmnop");
  EXPECT_GE(a.Capacity(), 16u);
  EXPECT_EQ(Text(b), "abc");
  EXPECT_EQ(b.Capacity(), 9u);
  EXPECT_EQ(b.Increment(), 5);
  b += "0123456";  // room for six more, then it grows by its own increment
  EXPECT_EQ(Text(b), "abc0123456");
  // An empty string of fixed capacity stays fixed, as a sized one does.
  CifString fixed(1u, 0);
  EXPECT_EQ(fixed.Increment(), 0);
  EXPECT_EQ(fixed.Realloc(10, 1), 0);
  EXPECT_EQ(CifString().Increment(), 1);
}

// A view made of text at the very start of its buffer could not be told from
// a buffer of its own: it is made a copy, so an edit never reaches the buffer.
TEST(CifBaseString, ViewAtTheStartOfItsBufferIsACopy) {
  StrRep* rep = CifString::NewChunk(16);
  std::memcpy(rep->_chars, "abc\0def", 8);
  CifString start = CifString::ViewOf(rep, rep->_chars, 3);
  CifString inside = CifString::ViewOf(rep, rep->_chars + 4, 3);
  EXPECT_NE(start.Rep(), rep);
  EXPECT_EQ(inside.Rep(), rep);
  EXPECT_TRUE(inside.IsView());
  EXPECT_EQ(inside.Capacity(), 3u);
  start[0] = 'X';
  start += "yz";
  EXPECT_EQ(Text(start), "Xbcyz");
  EXPECT_EQ(std::string(rep->_chars, 3), "abc");
  CifString::ReleaseChunk(rep);
  EXPECT_EQ(Text(inside), "def");  // the view holds the buffer
}

TEST(CifBaseString, InsertDeleteFillEdges) {
  CifString s("abcd", 1);
  s.InsReplAt(100, "e", 1, 1);
  EXPECT_EQ(Text(s), "abcde");
  CifString four("abcd", 1);
  EXPECT_EQ(four.DeleteAt(5, 3), 0u);
  EXPECT_EQ(four.DeleteAt(1, 100), 3u);
  EXPECT_EQ(Text(four), "a");
  CifString fill(9u, 1);
  fill.Fill("ab", 2, 0, 5);
  EXPECT_EQ(Text(fill), "ababa");
  fill.Fill("x", 1, 0, 0);
  EXPECT_EQ(fill._length, fill.Capacity());
}

TEST(CifBaseString, BlanksCaseLinesAndNumbers) {
  CifString s(" a\tb\nc ", 1);
  s.RemoveBlanks();
  EXPECT_EQ(Text(s), "abc");
  CifString cr("a\rb", 1);
  cr.RemoveBlanks();
  EXPECT_EQ(Text(cr), "a\rb");
  EXPECT_EQ(CifString("a\nb\n", 1).LineCount(), 2u);
  EXPECT_EQ(CifString("ab", 1).LineCount(), 0u);
  CifString n(1u, 1);
  n += 2.5;
  n += "|";
  n += 42;
  n += "|";
  n += -5L;
  EXPECT_EQ(Text(n), "2.500000|42|-5");
  EXPECT_EQ(Text(CifString("ab", 1) + CifString("cd", 1)), "abcd");
}

TEST(CifBaseString, SelfAppendAndSelfAssign) {
  CifString s("ab", 1);
  s += s;
  EXPECT_EQ(Text(s), "abab");
  s = s;
  EXPECT_EQ(Text(s), "abab");
  s = s._text + 2;
  EXPECT_EQ(Text(s), "ab");
  CifString sub(CifString("hello", 1), 1, 3, 1);
  EXPECT_EQ(Text(sub), "ell");
}

TEST(CifBaseString, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    unsigned int n;  // 0: full comparison
    int exact;
    int noCase;
  } cases[] = {
      {"ab", "abc", 0, -1, -1}, {"abd", "abc", 0, 1, 1},   {"abc", "abc", 0, 0, 0},   {"abX", "abY", 2, 0, 0},
      {"Loop_", "LOOP_", 0, 1, 0}, {"a", "B", 0, 1, -1},   {"\xe4", "a", 0, 1, -1},   {"", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    CifString a(c.a, 1), b(c.b, 1);
    int exact = c.n ? Compare(a, b, c.n) : Compare(a, b);
    int noCase = c.n ? CompareNoCase(a, b, c.n) : CompareNoCase(a, b);
    EXPECT_EQ(exact, c.exact) << c.a << " " << c.b;
    EXPECT_EQ(noCase, c.noCase) << c.a << " " << c.b;
    EXPECT_EQ(c.n ? CompareNoCase(c.a, c.b, c.n) : CompareNoCase(c.a, c.b), c.noCase) << c.a << " " << c.b;
  }
}

TEST(CifBaseString, WildcardMatches) {
  struct Case {
    const char* text;
    const char* pattern;
    int match;
    int matchNoCase;
  } cases[] = {
      {"abcdef", "abc", 1, 1}, {"ab", "abc", 0, 0},   {"abcx", "abc%", 1, 1}, {"abcd", "%bc%", 1, 1},
      {"abcd", "%bc", 1, 1},   {"abc", "%", 0, 0},     {"x", "%%", 1, 1},      {"", "%%", 0, 0},
      {"", "%a", 0, 0},        {"ABCD", "%bc%", 0, 1}, {"", "", 1, 1},         {"a", "", 0, 0},
  };
  for (const Case& c : cases) {
    CifString t(c.text, 1), p(c.pattern, 1);
    EXPECT_EQ(Match(t, p, '%'), c.match) << c.text << " ~ " << c.pattern;
    EXPECT_EQ(MatchNoCase(t, p, '%'), c.matchNoCase) << c.text << " ~ " << c.pattern;
  }
}

TEST(CifBaseString, IndexBeyondTheLengthThrows) {
  CifString s("abcd", 1);
  CaptureCif();
  EXPECT_THROW(s[9], const char*);
  std::string out = CapturedCif();
  EXPECT_EQ(out, " Subscript of CifString 9 out of range (0, 3)\n");
  try {
    s.CheckIndex(4);
    FAIL();
  } catch (const char* text) {
    EXPECT_STREQ(text, "Index out of range in reading CIF file");
  }
}

TEST(CifBaseArray, InsertDeleteAssign) {
  ReVarCifArray<CifString> a;
  for (const char* t : {"a", "b", "c"}) a.Append(CifString(t, 1));
  CifString d("d", 1);
  EXPECT_EQ(a.InsertAt(10, &d, 1), 1u);
  EXPECT_EQ(Text(a[3]), "d");
  EXPECT_EQ(a.DeleteAt(1, 10), 3u);
  EXPECT_EQ(a.DeleteAt(4, 1), 0u);
  ReVarCifArray<CifString> five;
  for (const char* t : {"1", "2", "3", "4", "5"}) five.Append(CifString(t, 1));
  CifString two[] = {CifString("x", 1), CifString("y", 1)};
  EXPECT_EQ(five.Assign(two, 2), 2u);
  EXPECT_EQ(Lines(five), (std::vector<std::string>{"x", "y"}));
  ReVarCifArray<int> small;
  small.Append(1);
  small.Append(2);  // capacity 3, step 2
  int six[] = {1, 2, 3, 4, 5, 6};
  small.Assign(six, 6);
  EXPECT_EQ(small.Capacity(), 7u);
  EXPECT_EQ(small._step, 4u);
  // Appending an element of the array itself while it grows.
  ReVarCifArray<CifString> self;
  self.Append(CifString("keep", 1));
  for (int i = 0; i < 10; ++i) self.Append(self[0]);
  EXPECT_EQ(Text(self[10]), "keep");
}

TEST(CifBaseArray, IndexChecksUseTheElementCount) {
  ReVarCifArray<int> a;
  a.Append(1);
  a.Append(2);  // capacity 3, count 2
  CaptureCif();
  EXPECT_THROW(a[2], const char*);  // below the capacity but past the elements
  EXPECT_EQ(CapturedCif(), " Subscript of CifArray 2 out of range (0, 1)\n");
  EXPECT_NO_THROW(a[1]);
}

// Arrays past a megabyte live in pages of their own: growing into them,
// shrinking out of them and copying keep every element.
TEST(CifBaseArray, LargeArraysKeepTheirElementsAcrossResizes) {
  const unsigned int n = 200000;  // 6.4 MB of strings
  ReVarCifArray<CifString> a;
  for (unsigned int i = 0; i < n; ++i) a.Append(CifString(std::to_string(i).c_str(), 1));
  ASSERT_EQ(a._count, n);
  EXPECT_EQ(Text(a[n - 1]), std::to_string(n - 1));
  ReVarCifArray<CifString> copy(a);
  EXPECT_EQ(a.DeleteAt(10, n - 20), n - 20);
  a.FreeExtra();  // from mapped pages back to the heap
  ASSERT_EQ(a._count, 20u);
  EXPECT_EQ(Text(a[9]), "9");
  EXPECT_EQ(Text(a[10]), std::to_string(n - 10));
  a.Reserve(n);  // and into mapped pages again
  for (unsigned int i = 0; i < n; ++i) a.Append(copy[i]);
  EXPECT_EQ(Text(a[20 + n / 2]), std::to_string(n / 2));
  EXPECT_EQ(Text(copy[n / 3]), std::to_string(n / 3));
}


// Adopted elements land in storage faulted in ahead of them; the hint of how
// far that reaches must not outlive a shrink or a move of the storage.
TEST(CifBaseArray, AdoptedElementsSurviveGrowthAndShrinking) {
  const unsigned int n = 100000;  // 3.2 MB of strings: heap, then mapped pages
  ReVarCifArray<CifString> a;
  auto adopt = [&a](unsigned int from, unsigned int to) {
    for (unsigned int i = from; i < to; ++i) {
      CifString s(std::to_string(i).c_str(), 1);
      a.Adopt(s);
      ASSERT_EQ(s._length, 0u);
    }
  };
  adopt(0, n);
  ASSERT_EQ(a._count, n);
  a.DeleteAt(1000, n - 1000);
  a.FreeExtra();  // the faulted-in mark now lies past the capacity
  adopt(1000, n);
  a.DeleteAt(5, n - 5);
  a.FreeExtra();  // back to the heap
  adopt(5, 2 * n);
  ASSERT_EQ(a._count, 2 * n);
  for (unsigned int i : {0u, 4u, 5u, 999u, 1000u, n - 1, n, 2 * n - 1}) EXPECT_EQ(Text(a[i]), std::to_string(i)) << i;
}

TEST(CifBaseString, UnfilledBufferEndsAndClearsWhereItIsFilled) {
  struct Case {
    unsigned int size, written, end;
    unsigned int length;
  } cases[] = {{10, 4, 4, 4}, {10, 9, 9, 9}, {10, 9, 20, 9}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    CifString s = CifString::Unfilled(c.size);
    for (unsigned int i = 0; i < c.written; ++i) s._text[i] = 'a';
    s.EndFill(c.end);
    EXPECT_EQ(s._length, c.length) << c.size << " " << c.end;
    EXPECT_EQ(Text(s), std::string(c.length, 'a'));
    for (unsigned int i = c.length; i <= s.Capacity(); ++i) EXPECT_EQ(s._text[i], 0) << i;
  }
}
