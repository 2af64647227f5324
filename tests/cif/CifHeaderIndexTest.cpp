// Reading headers of many names: the categories of a block in name order,
// repeated and duplicate names found through the reader's hash indexes, and
// column look-ups by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifTestSupport.h"

namespace {
using Strings = std::vector<std::string>;

std::vector<std::string> CategoryNames(const CifDataBlock& b) {
  std::vector<std::string> out;
  for (unsigned int i = 0; i < b._categories._count; ++i) out.push_back(Text(b._categories._data[i]._categoryName));
  return out;
}

int CountContaining(const ReVarCifArray<CifString>& list, const std::string& text) {
  int n = 0;
  for (const std::string& line : Lines(list))
    if (line.find(text) != std::string::npos) ++n;
  return n;
}
}  // namespace

// Names that agree in their first eight characters or more, differ only in
// case, or hold bytes past ASCII: the block keeps them in the order
// CompareNoCase gives, whatever order the file has them in.
TEST(CifHeaderIndex, CategoriesTakeTheOrderOfCompareNoCase) {
  const Strings names = {"atom_site_aniso", "atom_site",   "Atom_Sites",  "atom_sitez",  "ATOM_SITE_ANISO_X",
                         "a",               "B",           "atom_site_b", "\xe9tat",     "zeta",
                         "atom_sit",        "atom_site_A", "_x",          "\xc3\xa9t",   "atom_siteaniso"};
  std::string text = "data_order\n";
  for (std::size_t i = 0; i < names.size(); ++i) text += "_" + names[i] + ".v " + std::to_string(i) + "\n";
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "order.cif", nullptr, 0), 1);
  ASSERT_EQ(file._datablocks._count, 1u);
  CifDataBlock& b = file._datablocks[0];

  // "Atom_Sites" and "atom_site_A" do not differ from others but for case:
  // they are read as repeats only when equal ignoring case, which none is.
  Strings expected = names;
  std::stable_sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
    return CompareNoCase(x.c_str(), y.c_str()) < 0;
  });
  EXPECT_EQ(CategoryNames(b), expected);
  for (const std::string& name : names) EXPECT_GE(b.GetIndex(name.c_str()), 0) << name;
}

// Thousands of categories in an order that is not sorted, one of them met
// again (in other case) far from its first place: one message, and the
// rows of both places end up in the one category.
TEST(CifHeaderIndex, ManyCategoriesWithOneRepeated) {
  const int n = 3000;
  std::string text = "data_many\n";
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "_c%05d.v %d\n", (i * 7919) % n, i);
    text += line;
  }
  text += "_C00017.w late\n";
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "many.cif", nullptr, 0), 1);
  CifDataBlock& b = file._datablocks[0];
  ASSERT_EQ(b._categories._count, static_cast<unsigned int>(n));
  for (unsigned int i = 1; i < b._categories._count; ++i)
    EXPECT_LT(CompareNoCase(b._categories._data[i - 1]._categoryName, b._categories._data[i]._categoryName), 0);
  EXPECT_EQ(CountContaining(b._errors, "Repeated category 'C00017' at item name '_C00017.w'"), 1);
  int c = b.GetIndex("c00017");
  ASSERT_GE(c, 0);
  CifCategory& category = b._categories[static_cast<unsigned int>(c)];
  EXPECT_GE(category.GetIndex("v"), 0);
  EXPECT_GE(category.GetIndex("w"), 0);
  EXPECT_GE(category.GetIndex("datablock_id"), 0);
}

// Repeated names in a long loop header, found however far apart and in
// whatever case; each repeat is said once and its column is skipped.
TEST(CifHeaderIndex, RepeatedNamesInALongLoop) {
  struct Case {
    const char* label;
    const char* repeat;  // added at the end of 5,000 names _w.i00000 ...
    int messages;
  };
  const std::vector<Case> cases = {
      {"no repeat", nullptr, 0},
      {"first name again", "_w.i00000", 1},
      {"other case", "_W.I04999", 1},
      {"a new name", "_w.i05000", 0},
      {"a longer name sharing the start", "_w.i000000", 0},
  };
  for (const Case& k : cases) {
    const int n = 5000;
    std::string text = "data_wide\nloop_\n";
    char line[64];
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "_w.i%05d\n", i);
      text += line;
    }
    int columns = n;
    if (k.repeat) {
      text += k.repeat;
      text += "\n";
      ++columns;
    }
    for (int i = 0; i < columns; ++i) text += "1 ";
    text += "\n";
    CifFile file;
    ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "wide.cif", nullptr, 0), 1) << k.label;
    CifDataBlock& b = file._datablocks[0];
    EXPECT_EQ(CountContaining(b._errors, "Duplicate item names"), k.messages) << k.label;
    ASSERT_EQ(b._categories._count, 1u) << k.label;
    // The names read, and the block's own column.
    EXPECT_EQ(b._categories[0]._items._count, static_cast<unsigned int>(columns - k.messages + 1)) << k.label;
    EXPECT_EQ(b._categories[0].CountRows(), 1) << k.label;
  }
}

// Look-up of a column by its item part.
TEST(CifHeaderIndex, ColumnLookUpByName) {
  CifCategory c;
  c.SetCategoryName("_cat.x");
  for (const char* part : {"id", "Label", "label_long", "x"}) {
    CifDataItem item;
    item.SetKeyword("cat", part, nullptr);
    c._items.Adopt(item);
  }
  // A keyword whose text ends before its length: it compares as its text.
  CifDataItem zeroed;
  zeroed.SetKeyword("cat", "zz", nullptr);
  zeroed._keyword = CifString(std::string("ab\0\0", 4).c_str(), 4u, 1);
  c._items.Adopt(zeroed);

  struct Case {
    const char* name;
    int index;
  };
  const std::vector<Case> cases = {
      {"id", 0},        {"ID", 0},  {"label", 1}, {"LABEL_LONG", 2}, {"label_lon", -1},
      {"label_longer", -1}, {"x", 3},  {"", -1},     {"ab", 4},         {"a", -1},
  };
  for (const Case& k : cases) EXPECT_EQ(c.GetIndex(k.name), k.index) << k.name;
}

// The full name of an item, written at once: "_" + category + "." + item
// part, lower-cased; the keyword keeps its case.
TEST(CifHeaderIndex, ItemNamesFromTheirParts) {
  struct Case {
    const char* category;
    const char* item;
    const char* name;
    const char* keyword;
  };
  const std::vector<Case> cases = {
      {"Atom_Site", "Fract_X", "_atom_site.fract_x", "Fract_X"},
      {nullptr, "x", "_.x", "x"},
      {"c", "", "_c.", ""},
      {"cat", "a.b", "_cat.a.b", "a.b"},
  };
  for (const Case& k : cases) {
    CifDataItem item;
    item.SetKeyword(k.category, k.item, nullptr);
    EXPECT_EQ(Text(item._name), k.name) << k.item;
    EXPECT_EQ(Text(item._keyword), k.keyword) << k.item;
    EXPECT_EQ(item._name._text[item._name._length], '\0');
  }
  // The item part may be the item's own keyword.
  CifDataItem self;
  self.SetKeyword("cat", "Own", nullptr);
  self.SetKeyword("Other", self._keyword._text, nullptr);
  EXPECT_EQ(Text(self._name), "_other.own");
}
