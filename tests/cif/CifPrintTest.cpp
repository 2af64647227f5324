// The diagnostic print forms, byte for byte, against outputs worked out by
// hand from their layouts on a small category.
#include <gtest/gtest.h>

#include <string>

#include "cif/CifCategory.h"
#include "cif/CifDataItem.h"
#include "cif/CifItemValue.h"
#include "cif/CifMessages.h"

namespace {
std::string Dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

template <class F>
std::string Printed(F print) {
  // The capture must exist before the callback prints, and its text is taken while it is still
  // alive.
  CifCapture capture;
  print();
  return capture.Text();
}

// _cell.length_a (real, 5.43 then null) and _cell.setting (text, "P" then not
// appropriate), keyed by length_a.
CifCategory SmallCategory() {
  // Two columns of two rows each, which together cover a number, a text, a null and a
  // not-appropriate value. The category is returned by value, so every test prints its own.
  CifCategory c;
  c.SetCategoryName("cell");
  c._keys.Append(CifString("length_a", 1));
  CifDataItem a, b;
  a.SetKeyword("cell", "length_a", nullptr);
  b.SetKeyword("cell", "setting", nullptr);
  CifItemValue x(kCifReal, 1, kCifPresent, "5.43"), n(kCifReal, 1, kCifNull, nullptr);
  CifItemValue p(kCifText, 1, kCifPresent, "P"), d(kCifText, 1, kCifNotAppropriate, nullptr);
  a.AppendItemValue(&x);
  a.AppendItemValue(&n);
  b.AppendItemValue(&p);
  b.AppendItemValue(&d);
  c._items.Append(a);
  c._items.Append(b);
  return c;
}
}  // namespace

TEST(CifPrint, SeparatorLines) {
  // Each side gets (80 - length) / 2 dashes in whole numbers, and a text that is not empty also
  // gets a blank on both sides. Ten characters give 35 dashes, 78 give one and 79 give none; the
  // empty text gives 40 + 40 without blanks.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"Data Block", "\n" + Dashes(35) + " Data Block " + Dashes(35) + "\n\n"},
      {"Category 3", "\n" + Dashes(35) + " Category 3 " + Dashes(35) + "\n\n"},
      {"Item", "\n" + Dashes(38) + " Item " + Dashes(38) + "\n\n"},
      {"", "\n" + Dashes(80) + "\n\n"},
      {std::string(78, 'x'), "\n- " + std::string(78, 'x') + " -\n\n"},
      {std::string(79, 'y'), "\n " + std::string(79, 'y') + " \n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printed([&] { PrintLine(c.text.c_str()); }), c.expected) << c.text;
}

TEST(CifPrint, Values) {
  CifItemValue real(kCifReal, 1, kCifPresent, "2.5"), integer(kCifInteger, 1, kCifPresent, "-7");
  // Reals print with six significant digits, so 1234567 becomes 1.23457e+06.
  CifItemValue big(kCifReal, 1, kCifPresent, "1234567"), null(kCifText, 1, kCifNull, nullptr);
  CifItemValue bad(kCifText, 1, kCifPresent, "4x");
  // The status is set by hand after building, so the text "4x" is still there to be printed, in
  // quotes.
  bad._status = kCifBadType;
  EXPECT_EQ(Printed([&] { real.Print(); }), "2.5 \n");
  EXPECT_EQ(Printed([&] { integer.Print(); }), "-7 \n");
  EXPECT_EQ(Printed([&] { big.Print(); }), "1.23457e+06 \n");
  EXPECT_EQ(Printed([&] { null.Print(); }), "null \n");
  EXPECT_EQ(Printed([&] { null.PrintTable(); }), "\t\"null\"");
  EXPECT_EQ(Printed([&] { bad.Print(); }), "\"4x\" \n");
  EXPECT_EQ(Printed([&] { real.PrintDetails(); }), "_status = 0 _structureNumValue = 1 case_sensitive = 1 _dataType = 3: 2.5 \n");
}

// Every item carries an alias record (empty here): its line is the three empty
// texts with blanks between them, "  " and a line feed.
TEST(CifPrint, CategoryOutlineAndTable) {
  CifCategory c = SmallCategory();
  const std::string alias = "  \n";
  // "Item 0" has six characters, hence 37 dashes on each side.
  std::string item0 = "\n" + Dashes(37) + " Item 0 " + Dashes(37) + "\n\n";
  std::string item1 = "\n" + Dashes(37) + " Item 1 " + Dashes(37) + "\n\n";
  std::string links = "\tParents: 0\n\tChildren: 0\n\tItem Dependents: 0\n\tRelated Item: 0\n";
  EXPECT_EQ(Printed([&] { c.Print(); }),
            "\t\t\tCategory: cell\n\t\t\tCategory keys: length_a \n\t\t\tNumber of Items: 2\n" + item0 + "length_a(" + alias + "):\n" +
                links + "\tItem Values: 2\n\t\t0: 5.43 \n\t\t1: null \n" + item1 + "setting(" + alias + "):\n" + links +
                "\tItem Values: 2\n\t\t0: \"P\" \n\t\t1: not appropriate \n");
  // The table form differs from the outline: numbers and nulls are quoted too, "not_appropriate"
  // has an underscore, and the key count stands directly before the first key without a blank, as
  // in "1length_a". Every row starts with its number and puts a tab before each value.
  EXPECT_EQ(Printed([&] { c.PrintTable(); }),
            "\t_items: cell 2 2\n\tkeys: 1length_a \n\tlength_a " + alias + "\tsetting " + alias + "\n" + Dashes(93) +
                "\n0\t\"5.43\"\t\"P\"\n1\t\"null\"\t\"not_appropriate\"\n");
}

TEST(CifPrint, ItemDetailsWithoutDefaultOrAliasesAndAnEmptyLineEveryTenValues) {
  CifDataItem item;
  item.SetKeyword("atom", "n", nullptr);
  // The item's type is set to match the values, since a mismatch is answered with an error code
  // that the loop below does not look at.
  item._dataType = kCifInteger;
  for (int i = 0; i < 25; ++i) {
    CifItemValue v(kCifInteger, 1, kCifPresent, std::to_string(i).c_str());
    item.AppendItemValue(&v);
  }
  std::string values;
  for (int i = 0; i < 25; ++i) {
    values += "\t\t" + std::to_string(i) + ": _status = 0 _structureNumValue = 1 case_sensitive = 1 _dataType = 2: " +
              std::to_string(i) + " \n";
    // The empty line follows values 9 and 19, but not 24, because the last group is not full.
    if (i % 10 == 9) values += "\n";
  }
  // The line feed before "Link Parents" belongs to the fixed layout, not to the grouping by ten,
  // so it appears after an incomplete group as well.
  EXPECT_EQ(Printed([&] { item.PrintDetails(); }),
            "n; _atom.n   \n\t\t   data_type = 2\n\t\t   _case = 1\n\t\t   construct_index = -1\n"
            "\t\t   structure_dimension =1\n\t\t   structure_organization =0\n\t\t   structure_nvalues =1\n"
            "\t\t   structure_index =1 :\n\t\t   defaultValue =00\t\t   aliasNames =000\t\t _itemValues: 25\n" +
                values +
                "\n\t\t Link Parents: 0\n\n\t\t Link Children: 0\n\n\t\t Item Depentents: 0\n\n\t\t Item Related: 0\n\n");
}
