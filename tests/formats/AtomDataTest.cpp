// The element table: its loader, the symbol and label look-ups, atom typing
// and sorting, the space-group symbols and the small text helpers.
#include <gtest/gtest.h>

#include <QString>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "core/TCoordinationShape.h"
#include "formats/AtomData.h"
#include "tests/common/TestSupport.h"

extern int qInitResources_Quarvel();
extern int qCleanupResources_Quarvel();

namespace {

// Every test starts from the shipped element file.
class ElementTable : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadAtomData();
    ASSERT_EQ(gAtomDataList.size(), 94) << "the element file must load from the bundle";
  }
};

const AtomData* Entry(const char* symbol) {
  for (const AtomData* e : gAtomDataList)
    if (std::strcmp(e->symbol, symbol) == 0) return e;
  return nullptr;
}

TAtom AtomOf(int z, double debyeWaller = 0.5) {
  TAtom a;
  a.symbol = chemsymb[z - 1];
  a.atomicNumber = static_cast<int16_t>(z);
  a.debyeWaller = debyeWaller;
  return a;
}

std::vector<std::string> AllLines(const char* text, long size) {
  std::vector<std::string> lines;
  std::vector<char> buffer(static_cast<size_t>(size));
  const char* cursor = text;
  while (ReadLine(buffer.data(), size, &cursor)) lines.emplace_back(buffer.data());
  // Exhausted stays exhausted.
  EXPECT_FALSE(ReadLine(buffer.data(), size, &cursor));
  return lines;
}

}  // namespace

// ---- ReadLine

TEST(ReadLine, SplitsSkipsEmptyLinesAndLeadingBlanks) {
  struct Case {
    const char* text;
    long size;
    std::vector<std::string> lines;
  } cases[] = {
      {"\r\n  abc\r\n", 256, {"abc"}},
      {"a\n\n\nb", 256, {"a", "b"}},
      {"one\rtwo\r\nthree\n\rfour", 256, {"one", "two", "three", "four"}},
      {"   x  y \n", 256, {"x  y "}},  // inner and trailing blanks stay
      {"", 256, {}},
      {" \r\n \n  ", 256, {}},
      // Cut at size - 1 characters: the next character is consumed and lost.
      {"abcdefg\nhi", 4, {"abc", "efg", "hi"}},
      {"abc\nxy", 4, {"abc", "xy"}},   // exactly size - 1 characters: nothing lost
      {"abcd\nxy", 4, {"abc", "xy"}},  // the lost character is the line's last
      {"abcde", 3, {"ab", "de"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AllLines(c.text, c.size), c.lines) << "text: " << c.text;
}

TEST(ReadLine, MutableCursorFormAdvancesTheSameWay) {
  char text[] = "  first\r\nsecond";
  char* cursor = text;
  char line[16];
  ASSERT_TRUE(ReadLine(line, sizeof line, &cursor));
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(cursor, text + 8);  // just after the carriage return
  ASSERT_TRUE(ReadLine(line, sizeof line, &cursor));
  EXPECT_STREQ(line, "second");
  EXPECT_FALSE(ReadLine(line, sizeof line, &cursor));
  EXPECT_STREQ(line, "");
}

TEST(ReadLine, BufferOfOneCharacterNeverOverflows) {
  char guard[3] = {'#', '#', '#'};
  const char* cursor = "abc";
  int calls = 0;
  while (ReadLine(guard + 1, 1, &cursor) && ++calls < 10) EXPECT_EQ(guard[1], '\0');
  EXPECT_EQ(guard[0], '#');
  EXPECT_EQ(guard[2], '#');
  EXPECT_LT(calls, 10) << "every call must consume text";
}

// ---- STRCMP

TEST(STRCMP, ComparesIgnoringCase) {
  EXPECT_EQ(STRCMP("abc", "ABC"), 0);
  EXPECT_EQ(STRCMP("P 21/c", "p 21/C"), 0);
  EXPECT_LT(STRCMP("a", "B"), 0);
  EXPECT_GT(STRCMP("b", "A"), 0);
  EXPECT_LT(STRCMP("", "a"), 0);
  EXPECT_EQ(STRCMP(nullptr, ""), 0);
  // Texts beyond 255 characters are cut there, not copied past the buffers.
  const std::string longA(400, 'q'), longB = std::string(255, 'Q') + "different";
  EXPECT_EQ(STRCMP(longA.c_str(), longB.c_str()), 0);
}

// ---- atomno and IsChemicalSymbol

TEST(Atomno, SymbolsAndLabels) {
  struct Case {
    const char* text;
    int z;
  } cases[] = {
      {"", -1},  {"H", 1},    {"He", 2},  {"cu", 29}, {"Cu1", 29}, {"O2", 8},   {"CA", 20},
      {"Xe", 54}, {"X1", -1}, {"X", -1},  {"U", 92},  {"Np", 7},   {"Pu", 15},  {"Am", -1},
      {"Cl1'", 17}, {"C", 6}, {"Zz", -1}, {"1H", -1}, {"Nb3Sn", 41}, {"Bk", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(atomno(c.text), c.z) << c.text;
  EXPECT_EQ(atomno(nullptr), -1);
}

TEST(Atomno, ResultIndexesTheSharedSymbolEntry) {
  for (int z = 1; z <= 92; ++z) {
    ASSERT_EQ(atomno(chemsymb[z - 1]), z) << chemsymb[z - 1];
    EXPECT_EQ(ChemicalSymbolOf(z), chemsymb[z - 1]);
  }
  // An unknown symbol gives -1 and the symbol helper gives nothing for it.
  EXPECT_EQ(ChemicalSymbolOf(atomno("Q")), nullptr);
  EXPECT_EQ(ChemicalSymbolOf(0), nullptr);
  EXPECT_EQ(ChemicalSymbolOf(99), nullptr);
  EXPECT_STREQ(ChemicalSymbolOf(98), "Cf");
}

TEST(IsChemicalSymbol, OneOrTwoCharactersOfElementsOneTo92) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"fe", true},  {"FE", true}, {"Fe", true}, {"Fee", false}, {"", false},
               {"U", true},   {"Np", false}, {"X", false}, {"h", true},   {"D", false}};
  for (const Case& c : cases) EXPECT_EQ(IsChemicalSymbol(QString::fromLatin1(c.text)), c.ok) << c.text;
}

// ---- loading the element file

TEST_F(ElementTable, LoadsEveryLineInFileOrder) {
  EXPECT_STREQ(gAtomDataList.first()->symbol, "Ac");
  EXPECT_STREQ(gAtomDataList.last()->symbol, "X");
  const char* tail[] = {"D", "Np", "Pu", "Am", "X"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(gAtomDataList[89 + i]->symbol, tail[i]);
  // The elements part is sorted by symbol and holds H..U less At, Rn and Fr.
  for (int i = 1; i < 89; ++i) EXPECT_LT(std::strcmp(gAtomDataList[i - 1]->symbol, gAtomDataList[i]->symbol), 0);
  for (const char* absent : {"At", "Rn", "Fr"}) EXPECT_EQ(Entry(absent), nullptr) << absent;
  for (const AtomData* e : gAtomDataList) {
    EXPECT_GE(e->red, 0.0f);
    EXPECT_LE(e->red, 65535.0f);
    EXPECT_GE(e->green, 0.0f);
    EXPECT_LE(e->green, 65535.0f);
    EXPECT_GE(e->blue, 0.0f);
    EXPECT_LE(e->blue, 65535.0f);
  }
}

TEST_F(ElementTable, FillsRadiiAndColoursOfNamedElements) {
  struct Case {
    int z;
    float radius;
  } cases[] = {
      {1, 0.33f}, {6, 0.78f}, {7, 0.78f}, {8, 0.78f}, {15, 1.15f}, {89, 1.98f},
      // Elements without a fixed value carry the published covalent radii
      // (Cordero et al. 2008): Na 1.66, Si 1.11, Cl 1.02, Cu 1.32, Xe 1.40, Au 1.36.
      {11, 1.66f}, {14, 1.11f}, {17, 1.02f}, {29, 1.32f}, {54, 1.40f}, {79, 1.36f},
      // At, Rn and Fr are not in the file: their compiled-in radii stay.
      {85, 1.45f}, {86, 1.50f}, {87, 2.55f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(gCovRad[c.z - 1], c.radius) << chemsymb[c.z - 1];

  // Colours are the file's 0..1 values times 65535 in single precision.
  EXPECT_EQ(gColors[5].red, 0.50430f * 65535.0f);
  EXPECT_EQ(gColors[5].green, 0.28659f * 65535.0f);
  EXPECT_EQ(gColors[5].blue, 0.16236f * 65535.0f);
  EXPECT_EQ(gColors[7].red, 0.99997f * 65535.0f);
  EXPECT_EQ(gColors[7].blue, 0.0f);
  EXPECT_EQ(gColors[0].red, 65535.0f);
  EXPECT_EQ(gColors[0].green, 0.8f * 65535.0f);
  EXPECT_EQ(gColors[84], CompiledInColor(85));  // At keeps its compiled-in colour

  // Every element 1..92 ends with a physically sensible radius.
  for (int z = 1; z <= 92; ++z) {
    EXPECT_GT(gCovRad[z - 1], 0.25f) << chemsymb[z - 1];
    EXPECT_LT(gCovRad[z - 1], 2.7f) << chemsymb[z - 1];
  }
}

TEST_F(ElementTable, LoadingTwiceDoesNotDuplicateEntries) {
  LoadAtomData();
  EXPECT_EQ(gAtomDataList.size(), 94);
}

TEST(ElementTableMissing, UnreadableFileKeepsTablesAndReports) {
  SetCompiledInElementTables();
  DeleteAtomDataList();
  gCovRad[5] = 0.5f;  // a value the loader must not touch on failure
  qCleanupResources_Quarvel();
  LoadAtomData();
  qInitResources_Quarvel();
  EXPECT_TRUE(gAtomDataList.isEmpty());
  EXPECT_FLOAT_EQ(gCovRad[5], 0.5f);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QStringLiteral(":/Datafiles/CovalentRadii.txt"));
  // Without a list, atoms keep their values and radii fall back to 1.
  TAtom h = AtomOf(1);
  h.radius = 9.0;
  SetCovalentRadiusAndColor(&h);
  EXPECT_EQ(h.radius, 9.0);
  EXPECT_EQ(atomicRadius("C"), 1.0f);
  LoadAtomData();
  EXPECT_EQ(gAtomDataList.size(), 94);
  EXPECT_FLOAT_EQ(gCovRad[5], 0.78f);
}

TEST(ElementTableCompiledIn, ValuesBeforeLoading) {
  SetCompiledInElementTables();
  EXPECT_FLOAT_EQ(gCovRad[0], 0.32f);
  EXPECT_FLOAT_EQ(gCovRad[28], 1.17f);
  EXPECT_FLOAT_EQ(gCovRad[91], 1.48f);
  // Hue circle: H red, then 6240 units further per element; "off" components hold 1.
  EXPECT_EQ(CompiledInColor(1), (RGBColorF{65535, 1, 1}));
  EXPECT_EQ(CompiledInColor(2), (RGBColorF{65535, 6241, 1}));
  EXPECT_EQ(CompiledInColor(3), (RGBColorF{65535, 12481, 1}));
  for (int z = 1; z <= 92; ++z) {
    RGBColorF c = CompiledInColor(z);
    float lo = std::min({c.red, c.green, c.blue}), hi = std::max({c.red, c.green, c.blue});
    EXPECT_EQ(lo, 1.0f) << z;  // full saturation
    EXPECT_EQ(hi, 65535.0f) << z;
  }
  LoadAtomData();
}

// ---- radius and colour of atoms

TEST_F(ElementTable, SetCovalentRadiusAndColorFindsTheElementEntry) {
  TAtom h = AtomOf(1);
  SetCovalentRadiusAndColor(&h);
  EXPECT_DOUBLE_EQ(h.radius, static_cast<double>(0.33f));
  // Hydrogen's pink, not deuterium's pale blue.
  EXPECT_EQ(h.color.red, 65535.0f);
  EXPECT_EQ(h.color.blue, 0.8f * 65535.0f);

  TAtom fe = AtomOf(26);
  SetCovalentRadiusAndColor(&fe);
  EXPECT_FLOAT_EQ(static_cast<float>(fe.radius), Entry("Fe")->radius);
  EXPECT_EQ(fe.color.green, Entry("Fe")->green);

  // Missing element or no symbol: unchanged.
  for (const char* symbol : {chemsymb[84], static_cast<const char*>(nullptr)}) {
    TAtom a = AtomOf(85);
    a.symbol = symbol;
    a.radius = 7.0;
    a.color = RGBColorF{1, 2, 3};
    SetCovalentRadiusAndColor(&a);
    EXPECT_EQ(a.radius, 7.0);
    EXPECT_EQ(a.color, (RGBColorF{1, 2, 3}));
  }
  SetCovalentRadiusAndColor(nullptr);
}

TEST_F(ElementTable, AtomicRadius) {
  EXPECT_FLOAT_EQ(atomicRadius("c"), 0.78f);
  EXPECT_FLOAT_EQ(atomicRadius("D"), 0.33f);
  EXPECT_FLOAT_EQ(atomicRadius("x"), 0.11f);
  EXPECT_FLOAT_EQ(atomicRadius("Zz"), 1.0f);
  EXPECT_FLOAT_EQ(atomicRadius(static_cast<const char*>(nullptr)), 1.0f);
  EXPECT_FLOAT_EQ(atomicRadius(6), 0.78f);
  EXPECT_FLOAT_EQ(atomicRadius(93), Entry("Np")->radius);
  EXPECT_FLOAT_EQ(atomicRadius(85), 1.0f);  // At: not in the list
  for (int z : {-1, 0, 99, 200}) EXPECT_FLOAT_EQ(atomicRadius(z), 1.0f) << z;
}

// ---- labels

TEST(SetChemicalSymbolAndTag, SplitsLabels) {
  struct Case {
    const char* label;
    bool ok;
    int z;
    const char* tag;  // expected name afterwards ("keep" is the name it starts with)
  } cases[] = {
      {"O", true, 8, "keep"},      {"O1", true, 8, "1"},      {"Ca1", true, 20, "1"},
      {"C10", false, 0, "keep"},   {"O12", false, 0, "keep"}, {"Cu12", true, 29, "12"},
      {"Fe", true, 26, "keep"},    {"K9", true, 19, "9"},     {"X", false, 0, "keep"},
      {"Xa", false, 0, "keep"},    {"", false, 0, "keep"},    {"cu1a", true, 29, "1a"},
      {"Cl123456789", true, 17, "12345"},
      // Labels longer than the name field or than 32 characters are cut, never overrun.
      {"Si_a_very_long_site_label_of_more_than_32_characters", true, 14, "_a_ve"},
  };
  for (const Case& c : cases) {
    TAtom atom = AtomOf(29);
    atom.SetName("keep");
    const char* symbolBefore = atom.symbol;
    EXPECT_EQ(setChemicalSymbolAndTag(&atom, c.label), c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(atom.atomicNumber, c.z) << c.label;
      EXPECT_EQ(atom.symbol, chemsymb[c.z - 1]) << c.label;
    } else {
      EXPECT_EQ(atom.symbol, symbolBefore) << c.label;
      EXPECT_EQ(atom.atomicNumber, 29) << c.label;
    }
    EXPECT_STREQ(atom.name, c.tag) << c.label;
  }
  EXPECT_FALSE(setChemicalSymbolAndTag(nullptr, "O1"));
  TAtom atom;
  EXPECT_FALSE(setChemicalSymbolAndTag(&atom, nullptr));
}

// ---- atom types and sorting

TEST(SetAtomTypes, NumbersTypesByElementAndDebyeWaller) {
  {
    TAtom atoms[3] = {AtomOf(14, 0.5), AtomOf(8, 0.5), AtomOf(14, 0.5)};
    EXPECT_EQ(SetAtomTypes(atoms, 3), 2);
    const int z[] = {14, 14, 8}, type[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(atoms[i].atomicNumber, z[i]) << i;
      EXPECT_EQ(atoms[i].atomType, type[i]) << i;
    }
  }
  {
    TAtom atoms[2] = {AtomOf(14, 0.5), AtomOf(14, 0.6)};
    EXPECT_EQ(SetAtomTypes(atoms, 2), 2);
  }
  {
    // A factor with no exact single-precision form still gives one type.
    TAtom atoms[3] = {AtomOf(14, 0.6), AtomOf(8, 0.6), AtomOf(14, 0.6)};
    EXPECT_EQ(SetAtomTypes(atoms, 3), 2);
  }
  EXPECT_EQ(SetAtomTypes(nullptr, 0), 0);
  TAtom one[1] = {AtomOf(6)};
  EXPECT_EQ(SetAtomTypes(one, 0), 0);
}

TEST(SetAtomTypes, LargerArrayIsGroupedConsistently) {
  const int elements[] = {8, 14, 26, 1};
  const double factors[] = {0.5, 0.75};
  std::vector<TAtom> atoms;
  for (int i = 0; i < 60; ++i) {
    TAtom a = AtomOf(elements[(i * 7) % 4], factors[(i / 3) % 2]);
    a.x = i;  // remembers the original position
    atoms.push_back(a);
  }
  const int types = SetAtomTypes(atoms.data(), static_cast<long>(atoms.size()));
  EXPECT_EQ(types, 8);
  for (size_t i = 1; i < atoms.size(); ++i) EXPECT_LE(atoms[i - 1].atomType, atoms[i].atomType);
  // Every type holds one element and one factor; distinct types differ.
  for (const TAtom& a : atoms)
    for (const TAtom& b : atoms) {
      const bool same = a.symbol == b.symbol && a.debyeWaller == b.debyeWaller;
      EXPECT_EQ(a.atomType == b.atomType, same);
    }
  // Nothing lost: every original position is still there once.
  std::vector<int> seen(60, 0);
  for (const TAtom& a : atoms) ++seen[static_cast<size_t>(a.x)];
  for (int n : seen) EXPECT_EQ(n, 1);
}

// The numbering by a search of the types found so far: first appearance, same
// element entry and equal factor (NaN equals nothing).
std::vector<int32_t> TypesBySearch(const std::vector<TAtom>& atoms, int* count) {
  std::vector<std::pair<const char*, double>> types;
  std::vector<int32_t> result;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const TAtom& a = atoms[i];
    if (i > 0 && !a.symbol) {
      result.push_back(a.atomType);
      continue;
    }
    std::size_t t = 0;
    while (t < types.size() && !(types[t].first == a.symbol && types[t].second == a.debyeWaller)) ++t;
    if (t == types.size()) types.emplace_back(a.symbol, a.debyeWaller);
    result.push_back(static_cast<int32_t>(t + 1));
  }
  *count = static_cast<int>(types.size());
  return result;
}

TEST(NumberAtomTypes, AsASearchOfTheTypesFoundSoFar) {
  struct Case {
    const char* name;
    int atoms;
    std::function<TAtom(int)> atom;
  };
  const int elements[] = {6, 7, 8, 16, 1};
  const Case cases[] = {
      {"one factor", 500, [&](int i) { return AtomOf(elements[i % 5], 0.5); }},
      // Two decimals as a PDB file gives them: few are exact in single precision.
      {"repeating factors", 3000, [&](int i) { return AtomOf(elements[(i * 3) % 5], 5.0 + (i * 37 % 400) / 100.0); }},
      {"every factor its own", 2000, [&](int i) { return AtomOf(elements[i % 5], 10.0 + i / 1000.0); }},
      // More types than the numbering's first table holds: it grows twice.
      {"ten thousand types", 10000, [&](int i) { return AtomOf(elements[i % 5], 10.0 + i / 1000.0); }},
      {"signed zero and NaN", 40,
       [&](int i) {
         const double f[] = {0.0, -0.0, std::nan(""), 0.25};
         return AtomOf(elements[i % 2], f[i % 4]);
       }},
      {"atoms without an element", 60,
       [&](int i) {
         TAtom a = AtomOf(elements[i % 3], 0.5 * (i % 4));
         if (i % 5 == 0) {
           a.symbol = nullptr;
           a.atomType = 77;  // kept
         }
         return a;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TAtom> atoms;
    for (int i = 0; i < c.atoms; ++i) atoms.push_back(c.atom(i));
    int expectedCount = 0;
    const std::vector<int32_t> expected = TypesBySearch(atoms, &expectedCount);
    EXPECT_EQ(NumberAtomTypes(atoms.data(), static_cast<long>(atoms.size())), expectedCount);
    for (std::size_t i = 0; i < atoms.size(); ++i) ASSERT_EQ(atoms[i].atomType, expected[i]) << i;
  }
}

TEST(SortAtoms, ByZInBothDirectionsAndPolyhedraFollowTheirAtom) {
  const double zs[] = {0.3, -1.0, 2.5, 0.0, 0.3, 7.0, -4.0};
  const int n = 7;
  TCoordinationShape* shapes[n];
  auto fill = [&](TAtom* atoms) {
    for (int i = 0; i < n; ++i) {
      atoms[i] = AtomOf(6);
      atoms[i].z = zs[i];
      atoms[i].x = i;
      atoms[i].coordinationShape = std::make_unique<TCoordinationShape>(nullptr);
      shapes[i] = atoms[i].coordinationShape.get();
    }
  };
  auto release = [&](TAtom* atoms) {
    for (int i = 0; i < n; ++i) atoms[i].coordinationShape.reset();
  };
  TAtom atoms[n];
  for (int direction : {0, 1}) {
    fill(atoms);
    SortAtomsByZ(atoms, n, static_cast<SortDirection>(direction));
    for (int i = 1; i < n; ++i) {
      if (direction == 0) EXPECT_LE(atoms[i - 1].z, atoms[i].z);
      else EXPECT_GE(atoms[i - 1].z, atoms[i].z);
    }
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(atoms[i].coordinationShape.get(), shapes[static_cast<int>(atoms[i].x)]);
    release(atoms);
  }
  fill(atoms);
  SortAtomsByZ(atoms, n, static_cast<SortDirection>(2));  // any other value: untouched
  for (int i = 0; i < n; ++i) EXPECT_EQ(atoms[i].z, zs[i]);
  release(atoms);
}

// ---- space groups

TEST(SpaceGroups, SymbolLookup) {
  struct Case {
    const char* symbol;
    int number;
  } cases[] = {
      {"P 1", 1},        {"P -1", 2},      {"p 21/c", 14},   {"P 21/c", 14},  {"P21/c", 1},
      {"P 21 21 21", 19}, {"P n m a", 62}, {"C m c a", 64},  {"I 41/a m d", 141},
      {"R -3 c", 167},   {"P 63/m m c", 194}, {"F m -3 m", 225}, {"Fm-3m", 1}, {"F d -3 m", 227},
      {"I a -3 d", 230}, {"", 1},          {"P 21/c ", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSpacegroupFromHMSymbol(c.symbol), c.number) << c.symbol;
  EXPECT_EQ(GetSpacegroupFromHMSymbol(nullptr), 1);
}

TEST(SpaceGroups, TableFollowsTheCrystalSystems) {
  for (int n = 1; n <= 230; ++n) {
    const std::string s = gSpaceGroupSymbol[n - 1];
    ASSERT_GE(s.size(), 3u) << n;
    EXPECT_NE(std::string("PABCFIR").find(s[0]), std::string::npos) << s;
    EXPECT_EQ(s[1], ' ') << s;
    EXPECT_EQ(GetSpacegroupFromHMSymbol(s.c_str()), n) << s;  // all distinct
    // Rhombohedral lattices occur only among the trigonal groups 143..167.
    if (s[0] == 'R') EXPECT_TRUE(n >= 143 && n <= 167) << s;
  }
  // Principal axes: tetragonal 75..142 a 4-fold axis first, hexagonal 168..194 a
  // 6-fold one; cubic 195..230 a 3 in the third position.
  for (int n = 75; n <= 142; ++n) EXPECT_NE(std::string(gSpaceGroupSymbol[n - 1]).find('4'), std::string::npos) << n;
  for (int n = 168; n <= 194; ++n) EXPECT_NE(std::string(gSpaceGroupSymbol[n - 1]).find('6'), std::string::npos) << n;
  for (int n = 195; n <= 230; ++n) {
    const QStringList parts = QString::fromLatin1(gSpaceGroupSymbol[n - 1]).split(' ');
    ASSERT_GE(parts.size(), 3) << n;
    EXPECT_TRUE(parts[2] == "3" || parts[2] == "-3") << gSpaceGroupSymbol[n - 1];
  }
}

// ---- CheckIrratNum

TEST(CheckIrratNum, SnapsNearThirdsAndSixths) {
  struct Case {
    float in, out;
  } cases[] = {
      {0.33335f, 0.33333334f}, {0.3335f, 0.3335f},     {0.66670f, 0.6666667f}, {0.16660f, 0.16666667f},
      {0.83330f, 0.8333333f},  {0.5f, 0.5f},           {-0.33333f, -0.33333f}, {0.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckIrratNum(c.in), c.out) << c.in;
}
