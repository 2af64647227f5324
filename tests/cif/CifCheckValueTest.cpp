// Value checks against a dictionary: constructs (regular expressions of the
// item types), enumerations, ranges and defaults, with their messages and the
// statuses they leave; the escapes of constructs; the fast whole-text match.
#include <gtest/gtest.h>

#include <regex.h>

#include <random>
#include <string>
#include <vector>

#include "cif/CifChecksInternal.h"
#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;

namespace {
struct ValueCase {
  const char* category;  // one non-looped item of this category per block
  const char* item;
  const char* value;      // as written in the file
  int status;             // after reading and checking
  const char* message;    // the one error expected, or "" for none
};

// Reads every case as a block of its own against the mini dictionary and
// compares the value's status and the block's errors.
void CheckValues(const std::vector<ValueCase>& cases) {
  std::string text;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ValueCase& c = cases[i];
    text += "data_b" + std::to_string(i) + "\n_" + c.category + "." + c.item + " " + c.value + "\n";
  }
  Road road(Fixture("dict_mini.dic"), text);
  ASSERT_EQ(road.data, 1);
  ASSERT_EQ(road.file._datablocks._count, cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ValueCase& c = cases[i];
    CifDataBlock& b = road.file._datablocks._data[i + 2];
    std::string what = std::string(c.category) + "." + c.item + " = " + c.value;
    ASSERT_EQ(Statuses(b, c.category, c.item).size(), 1u) << what;
    EXPECT_EQ(Statuses(b, c.category, c.item)[0], c.status) << what;
    std::vector<std::string> expected, got;
    if (*c.message) expected.push_back(c.message);
    for (const std::string& m : Messages(b._errors))
      if (m.rfind("Category key", 0) != 0) got.push_back(m);  // the blocks give no key items
    EXPECT_EQ(got, expected) << what;
  }
}
}  // namespace

TEST(CifCheckValue, Constructs) {
  CheckValues({
      {"symmetry", "int_tables_number", "14", kCifPresent, ""},
      // The leading match 12 is shorter than the text: its length and the next character.
      {"symmetry", "int_tables_number", "12a", kCifBadConstruct,
       "Value '12a' of item '_symmetry.int_tables_number' does not match regular expression [+-]?[0-9]+ 2 'a'"},
      // No match at all: the matcher's no-match code 1 and the character there.
      {"symmetry", "int_tables_number", "x1", kCifBadConstruct,
       "Value 'x1' of item '_symmetry.int_tables_number' does not match regular expression [+-]?[0-9]+ 1 '1'"},
      {"cell", "length_a", "1.25(3)", kCifPresent, ""},
      {"cell", "length_a", "1.2.3", kCifBadConstruct,
       "Value '1.2.3' of item '_cell.length_a' does not match regular expression "
       "-?(([0-9]+)[.]?|([0-9]*[.][0-9]+))([(][0-9]+[)])?([eE][+-]?[0-9]+)? 3 '.'"},
      {"entity", "type", "'two words'", kCifBadConstruct,
       "Value 'two words' of item '_entity.type' does not match regular expression "
       "[_,.;:\"&<>()/\\{}`~!@#$%A-Za-z0-9*|+-]* 3 ' '"},
      {"symmetry", "space_group_name", "'P 21 21 21'", kCifPresent, ""},
  });
}

TEST(CifCheckValue, Enumerations) {
  CheckValues({
      {"symmetry", "cell_setting", "monoclinic", kCifPresent, ""},
      // A case-insensitive item: letter case and blanks do not count.
      {"symmetry", "cell_setting", "MonoClinic", kCifPresent, ""},
      {"symmetry", "cell_setting", "monoclinc", kCifNotInEnumeration,
       "Value 'monoclinc' of item '_symmetry.cell_setting' is not in enumeration list"},
      // A case-sensitive item.
      {"entity", "src_method", "man", kCifPresent, ""},
      {"entity", "src_method", "MAN", kCifNotInEnumeration,
       "Value 'MAN' of item '_entity.src_method' is not in enumeration list"},
      // The enumeration of a parent item applies to its child.
      {"atom_site", "src_method", "syn", kCifPresent, ""},
      {"atom_site", "src_method", "bio", kCifNotInEnumeration,
       "Value 'bio' of item '_atom_site.src_method' is not in enumeration list"},
  });
}

TEST(CifCheckValue, EnumerationsThroughTheInterface) {
  Road road(Fixture("dict_mini.dic"), "data_e\n_symmetry.entry_id e\n_symmetry.cell_setting cubic\n");
  CifDataBlock& d = road.Dictionary();
  CifDataBlock& b = road.Data();
  int c = b.GetIndex("symmetry");
  int i = b._categories._data[c].GetIndex("cell_setting");
  struct Case {
    const char* text;
    int result;
  } cases[] = {{" mono\tclinic\n", 1}, {"TRIclinic", 1}, {"tri", 0}, {"", 0}};
  for (const Case& k : cases) {
    CifItemValue v(kCifText, 1, kCifPresent, k.text);
    EXPECT_EQ(b.ItemValueInEnumerationList(&d, nullptr, &v, c, i, 3), k.result) << k.text;
  }
  CifItemValue v(kCifText, 1, kCifPresent, "x");
  EXPECT_EQ(b.ItemValueInEnumerationList(&d, nullptr, &v, c, 99, 3), 0);
  EXPECT_EQ(b.ItemValueInEnumerationList(&d, nullptr, &v, -1, i, 3), 0);
  // A null or not-appropriate value passes the whole check and keeps its status.
  for (int status : {kCifNull, kCifNotAppropriate}) {
    CifItemValue absent(kCifText, 1, status, "");
    EXPECT_EQ(b.VerifyItemValue(&d, &absent, c, i, 3), 1);
    EXPECT_EQ(absent._status, status);
  }
  // Through a parent's name.
  ReVarCifArray<CifString> parents;
  parents.Append(CifString("_SYMMETRY.CELL_SETTING"));
  int j = b._categories._data[c].GetIndex("entry_id");
  CifItemValue cubic(kCifText, 1, kCifPresent, "cubic");
  EXPECT_EQ(b.ItemValueInEnumerationList(&d, &parents, &cubic, c, j, 3), 1);
  CifItemValue square(kCifText, 1, kCifPresent, "square");
  EXPECT_EQ(b.ItemValueInEnumerationList(&d, &parents, &square, c, j, 3), 0);
  EXPECT_EQ(b.ItemValueInEnumerationList(&d, nullptr, &square, c, j, 3), 1);  // no row names the item
}

TEST(CifCheckValue, Ranges) {
  CheckValues({
      // Rows (max ., min 0.0) and (max 0.0, min 0.0): above 0, and 0 itself.
      {"cell", "length_a", "5.0", kCifPresent, ""},
      {"cell", "length_a", "0.0", kCifPresent, ""},
      {"cell", "length_a", "-1", kCifOutOfRange, "Value '-1.000000' of item '_cell.length_a' is out of item range"},
      // Bounds other than an equal pair are exclusive.
      {"cell", "angle_alpha", "90", kCifPresent, ""},
      {"cell", "angle_alpha", "180.0", kCifOutOfRange,
       "Value '180.000000' of item '_cell.angle_alpha' is out of item range"},
      {"cell", "angle_alpha", "0", kCifOutOfRange, "Value '0.000000' of item '_cell.angle_alpha' is out of item range"},
      // Rows (1.0, 0.0), (1.0, 1.0) and (0.0, 0.0): the closed interval.
      {"atom_site", "occupancy", "0.0", kCifPresent, ""},
      {"atom_site", "occupancy", "1.0", kCifPresent, ""},
      {"atom_site", "occupancy", "1.5", kCifOutOfRange,
       "Value '1.500000' of item '_atom_site.occupancy' is out of item range"},
      // Integers are compared as numbers.
      {"cell", "z", "1", kCifPresent, ""},
      {"cell", "z", "0", kCifOutOfRange, "Value '0.000000' of item '_cell.z' is out of item range"},
      // A row with both bounds "." accepts nothing.
      {"cell", "volume", "10.0", kCifOutOfRange, "Value '10.000000' of item '_cell.volume' is out of item range"},
  });
}

TEST(CifCheckValue, DefaultsReplaceNullAndNotAppropriate) {
  Road road(Fixture("dict_mini.dic"),
            "data_d\n_cell.entry_id d\n_cell.angle_alpha ?\n_cell.length_b .\n"
            "loop_\n_atom_site.id\n_atom_site.occupancy\na ?\nb .\nc 0.25\n");
  ASSERT_EQ(road.data, 1);
  CifDataBlock& b = road.Data();
  EXPECT_EQ(Column(b, "cell", "angle_alpha"), std::vector<std::string>{"90.0"});
  EXPECT_EQ(Statuses(b, "cell", "angle_alpha"), std::vector<int>{kCifPresent});
  EXPECT_EQ(ItemOf(b, "cell", "angle_alpha")->_itemValues._data[0]._value.realVal, 90.0);
  EXPECT_EQ(Column(b, "cell", "length_b"), std::vector<std::string>{"."});  // no default
  EXPECT_EQ(Column(b, "atom_site", "occupancy"), (std::vector<std::string>{"1.0", "1.0", "0.25"}));
  EXPECT_EQ(Messages(b._errors), std::vector<std::string>{});
}

TEST(CifCheckValue, EscapesOfConstructs) {
  OwnBlock own(
      "data_e\nloop_\n_item_type_list.code\n_item_type_list.construct\n"
      "a 'x\\.y'\nb 'x\\ny'\nc 'x\\ty'\nd '\\101B'\ne '\\9z'\nf '\\18'\ng 'x\\qy'\nh ?\n");
  CifDataBlock& b = own.Block();
  std::vector<std::string> constructs = Lines(b._constructs);
  EXPECT_EQ(constructs, (std::vector<std::string>{"x\\.y", "x\ny", "x\ty", "AB", std::string("\0z", 2),
                                                  std::string("\001", 1), "x\\qy"}));
}

TEST(CifCheckValue, WholeTextMatchAgreesWithTheLeftmostMatch) {
  // Constructs of the mmCIF dictionary that are hard on a matcher.
  const char* constructs[] = {
      "[+-]?[0-9]+",
      "-?(([0-9]+)[.]?|([0-9]*[.][0-9]+))([(][0-9]+[)])?([eE][+-]?[0-9]+)?",
      "[][_,.;:\"&<>()/\\{}'`~!@#$%A-Za-z0-9*|+-]*",
      "_[_A-Za-z0-9]+\\.[][_A-Za-z0-9%-]+",
      ".?.?.?.?.?",
      "(([\nUGPAVLIMCFYWHKRQNEDSTX]+)?|(\\([0-9A-Z][0-9A-Z]?[0-9A-Z]?\\))?)+",
      "([1-9]|[1-9][0-9]|1[0-8][0-9]|19[0-2])(_[1-9][1-9][1-9])?",
      "[CD][1-9]|[CD][1-9][0-9]*|T|O|I",
      "[ \t]*[A-Za-z0-9]+([ \t]*,[ \t]*[A-Za-z0-9]+)*[ \t]*",
      "(a|ab)(c|bcd)(d*)",
  };
  CifDataBlock dictionary;
  for (const char* c : constructs) dictionary._constructs.Append(CifString(c));
  std::mt19937 random(12345);
  const std::string alphabet = "0123456789.+-eE()_[]abcdCDTOIUGPX ,\t\n%";
  for (unsigned int n = 0; n < dictionary._constructs._count; ++n) {
    regex_t reference;
    ASSERT_EQ(regcomp(&reference, dictionary._constructs._data[n]._text, REG_EXTENDED), 0) << n;
    for (int k = 0; k < 3000; ++k) {
      std::string text;
      int length = static_cast<int>(random() % 9);
      for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      regmatch_t m[1];
      int rc = regexec(&reference, text.c_str(), 1, m, 0);
      bool whole = rc == 0 && static_cast<std::size_t>(m[0].rm_eo - m[0].rm_so) == text.size();
      int expectedCode = rc == 0 ? static_cast<int>(m[0].rm_eo - m[0].rm_so) : rc;
      int code = -7;
      bool failed = false;
      int got = cifcheck::MatchConstruct(dictionary, static_cast<int>(n), CifString(text.c_str()), &code, &failed);
      ASSERT_FALSE(failed);
      ASSERT_EQ(got == 1, whole) << n << " '" << text << "'";
      if (!whole) ASSERT_EQ(code, expectedCode) << n << " '" << text << "'";
    }
    regfree(&reference);
  }
}

TEST(CifCheckValue, ABadConstructIsAnErrorOfTheDictionary) {
  CifDataBlock dictionary;
  dictionary._constructs.Append(CifString("([a-z"));
  int code = 0;
  bool failed = false;
  EXPECT_EQ(cifcheck::MatchConstruct(dictionary, 0, CifString("abc"), &code, &failed), 0);
  EXPECT_TRUE(failed);

  // Through a block: the message goes to the dictionary, the value fails.
  OwnBlock own("data_d\n_x.y abc\n");
  CifDataBlock& b = own.Block();
  CifDataItem& item = b._categories._data[0]._items._data[0];
  item._constructIndex = 0;
  CifItemValue& v = item._itemValues._data[0];
  EXPECT_EQ(b.ItemValueConstructCheck(&dictionary, &v, 0, 0, 7), 0);
  EXPECT_EQ(Messages(dictionary._errors),
            std::vector<std::string>{"Regular expression compilation error '' category item_type_list row 0"});
  EXPECT_EQ(b.ItemValueConstructCheck(&dictionary, &v, 1, 0, 7), kCifNoCategory);
  EXPECT_EQ(b.ItemValueConstructCheck(&dictionary, &v, 0, 5, 7), kCifNoItem);
  // An item without a type row passes with a message on the value's block.
  item._constructIndex = -1;
  EXPECT_EQ(b.ItemValueConstructCheck(&dictionary, &v, 0, 0, 7), 1);
  EXPECT_EQ(Messages(b._errors).back(), "item_type.code  for item '_x.y' aliasname '' is not recognized");
}
