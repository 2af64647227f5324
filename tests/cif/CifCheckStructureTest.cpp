// Structural checks: category keys and rows that repeat a key, duplicate rows
// of a dictionary, child values against their parents, mandatory and implicit
// items of save frames, and the dictionaries of a category's items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

// A row whose key was already met is merged into the first row with that key: it fills fields that
// are null there and is then removed. Where both rows hold a value and the values differ, the
// first row's value stays and the warning quotes the other. In the second case, 3.0 fills the null
// of row 0 without being named, then 4.0 meets 3.0 and is reported.
TEST(CifCheckStructure, RowsThatRepeatAKey) {
  struct Case {
    const char* name;
    const char* loop;  // rows of _atom_site.id, .type_symbol, .cartn_x
    // Columns expected after the merge, then messages in the order they are reported. The 'x'
    // quoted for datablock_id is the name of the block, data_x, which takes part in the key beside
    // id.
    Strings ids, symbols, xs, warnings, errors;
  } cases[] = {
      {"rows 0 and 2: row 2 fills row 0 and goes",
       "a1 C ?\na2 N 2.0\na1 C 1.5\n",
       {"a1", "a2"}, {"C", "N"}, {"1.5", "2.0"},
       {"Duplicate key values 'a1' of item 'id' are detected", "Duplicate key values 'x' of item 'datablock_id' are detected"},
       {}},
      {"three rows of one key end in row 0; the third meets the filled row 0",
       "a1 C ?\na1 C 3.0\na1 C 4.0\n",
       {"a1"}, {"C"}, {"3.0"},
       {"Duplicate key values 'a1' of item 'id' are detected", "Duplicate key values 'x' of item 'datablock_id' are detected",
        "Duplicate key values '4.0' of item '_atom_site.cartn_x' are detected"},
       {}},
      {"another item differs: one warning naming it",
       "a1 C 1.0\na1 O 1.0\n",
       {"a1"}, {"C"}, {"1.0"},
       {"Duplicate key values 'O' of item '_atom_site.type_symbol' are detected"},
       {}},
      {"a null key is missing", "? C 1.0\na3 O 3.0\n", {"?", "a3"}, {"C", "O"}, {"1.0", "3.0"}, {},
       {"Category key value of item '_atom_site.id' is missing"}},
      {"a not-appropriate key is not", ". C 1.0\na3 O 3.0\n", {".", "a3"}, {"C", "O"}, {"1.0", "3.0"}, {}, {}},
      {"null and not appropriate have the same (empty) key text", "? C 1.0\n. C 1.0\n", {"?"}, {"C"}, {"1.0"},
       {"Duplicate key values '' of item 'id' are detected", "Duplicate key values 'x' of item 'datablock_id' are detected"},
       {"Category key value of item '_atom_site.id' is missing"}},
      {"the key is compared with regard to case (type code)",
       "ABC C 1.0\nabc C 1.0\n",
       {"ABC", "abc"}, {"C", "C"}, {"1.0", "1.0"}, {}, {}},
  };
  for (const Case& c : cases) {
    // The rows in c.loop must follow the order of these three headers and end in a newline,
    // because the row count further down relies on both.
    const std::string text = std::string("data_x\nloop_\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.cartn_x\n") + c.loop;
    Road road(Fixture("dict_mini.dic"), text, 1);
    // Data() is used only after a successful read. A failure here leaves the whole test, so later
    // cases do not run, while the EXPECT lines let them go on.
    ASSERT_EQ(road.data, 1) << c.name;
    CifDataBlock& b = road.Data();
    // All three columns are compared because a merged row has to leave each of them; a value left
    // in one would shift it against the others.
    EXPECT_EQ(Column(b, "atom_site", "id"), c.ids) << c.name;
    EXPECT_EQ(Column(b, "atom_site", "type_symbol"), c.symbols) << c.name;
    EXPECT_EQ(Column(b, "atom_site", "cartn_x"), c.xs) << c.name;
    EXPECT_EQ(Messages(b._warnings), c.warnings) << c.name;
    EXPECT_EQ(Messages(b._errors), c.errors) << c.name;

    // Without the check every row stays as written, and nothing is said of keys.
    Road unchecked(Fixture("dict_mini.dic"), text, 0);
    ASSERT_EQ(unchecked.data, 1) << c.name;
    CifDataBlock& u = unchecked.Data();
    // The offset 8 is the length of "cartn_x" plus its newline, so counting starts at the first
    // data row. For "a1 C ?\na2 N 2.0\na1 C 1.5\n" that gives 3 rows, against the 2 that remain
    // with the check on.
    const int rows = static_cast<int>(std::count(text.begin() + static_cast<long>(text.find("cartn_x\n") + 8), text.end(), '\n'));
    EXPECT_EQ(static_cast<int>(Column(u, "atom_site", "id").size()), rows) << c.name;
    EXPECT_EQ(Messages(u._warnings), Strings{}) << c.name;
    EXPECT_EQ(Messages(u._errors), Strings{}) << c.name;
  }
}

// CheckKeys is called directly here, without a dictionary, so that the case flag of the key item
// is the one thing that differs between the two passes.
TEST(CifCheckStructure, KeysComparedWithoutCaseWhenTheKeyItemSaysSo) {
  for (int caseSensitive : {1, 0}) {
    // CheckKeys removes rows from the category, so every pass needs a fresh block with both rows
    // in place.
    OwnBlock own("data_k\nloop_\n_t.k\n_t.v\nABC 1\nabc 2\n");
    CifDataBlock& b = own.Block();
    CifCategory& t = *CategoryOf(b, "t");
    // With 0, "abc" equals "ABC" and row 1 is merged into row 0. Their v values 1 and 2 differ, so
    // 1 stays and the warning names 2.
    t._items._data[t.GetIndex("k")]._case = static_cast<unsigned int>(caseSensitive);
    ReVarCifArray<CifString> keys;
    keys.Append(CifString("k"));
    t.CheckKeys(&t, &keys, &b, 4);
    EXPECT_EQ(Column(b, "t", "k"), caseSensitive ? Strings({"ABC", "abc"}) : Strings({"ABC"})) << caseSensitive;
    EXPECT_EQ(Messages(b._warnings), caseSensitive ? Strings{}
                                                    : Strings{"Duplicate key values '2' of item '_t.v' are detected"})
        << caseSensitive;
    // Missing key items stop the check with an error.
    ReVarCifArray<CifString> absent;
    absent.Append(CifString("nokey"));
    t.CheckKeys(&t, &absent, &b, 4);
    // Lines gives the whole text with file, line and block, unlike Messages, which gives the bare
    // message. Only the last error is compared, as it comes from the call just above.
    EXPECT_EQ(Lines(b._errors).back(), "ERROR: File[" + own.scratch.Path("own.cif") +
                                            "(line 4)] Datablock(k) \"Category key '_t.nokey' is missing\"");
  }
}

// The second loop repeats the category with its columns in another order and one more of them, so
// values have to be placed by item name and not by position.
TEST(CifCheckStructure, RowsOfASecondLoopMeetTheFirst) {
  Road road(Fixture("dict_mini.dic"),
            "data_x\nloop_\n_atom_site.id\n_atom_site.cartn_x\na1 1.0\na2 ?\n"
            "loop_\n_atom_site.id\n_atom_site.cartn_x\n_atom_site.type_symbol\na2 2.0 N\na3 3.0 O\n",
            1);
  CifDataBlock& b = road.Data();
  EXPECT_EQ(Column(b, "atom_site", "id"), (Strings{"a1", "a2", "a3"}));
  // Row a2 is null in the first loop and takes 2.0 from the second, just as two rows of a single
  // loop would merge.
  EXPECT_EQ(Column(b, "atom_site", "cartn_x"), (Strings{"1.0", "2.0", "3.0"}));
  // The new column reads null in the rows that were there before it.
  EXPECT_EQ(Column(b, "atom_site", "type_symbol"), (Strings{"?", "?", "O"}));
  // Repeating the category is reported as an error, yet its rows are still taken in, as a3 in the
  // columns above shows.
  EXPECT_EQ(Messages(b._errors), Strings{"Repeated category 'atom_site' at item name '_atom_site.id'"});
}

TEST(CifCheckStructure, KeysOfALargeCategoryTakeLinearTime) {
  // 2 x 100000 rows, every key twice: a quadratic search would take hours and
  // meet the test's timeout.
  std::string text = "data_big\nloop_\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.cartn_x\n";
  const int n = 100000;
  // The two copies are written one after the other, so a row and its repeat lie 100000 rows apart
  // and comparing neighbours would not find them. i % 97 depends on i alone, which makes both
  // copies of a row alike.
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i < n; ++i) text += "s" + std::to_string(i) + " C " + std::to_string(i % 97) + ".5\n";
  Road road(Fixture("dict_mini.dic"), text, 1);
  CifDataBlock& b = road.Data();
  // This must hold before the next line indexes row n - 1.
  ASSERT_EQ(ItemOf(b, "atom_site", "id")->_itemValues._count, static_cast<unsigned int>(n));
  // The rows that stay keep the order of their first appearance, so the last one is s99999.
  EXPECT_EQ(Text(ItemOf(b, "atom_site", "id")->_itemValues._data[n - 1]._valueText), "s" + std::to_string(n - 1));
  // A repeated row alike in its other items gives two warnings, one for id and one for
  // datablock_id: 100000 repeats make 200000.
  EXPECT_EQ(b._warnings._count, static_cast<unsigned int>(2 * n));
}

// Two entry points are compared on the same links: the block-wide check, which sets the child's
// status, and the lookup of a single value, which returns a code. They differ for a lone missing
// parent: the block check leaves kCifParentMissing and no error, while the lookup returns
// kCifParentChanged.
TEST(CifCheckStructure, ChildValuesAgainstTheirParents) {
  struct Case {
    const char* name;
    const char* child;     // the child value
    bool twoParents;       // the child has parents p1.id and p2.id, else p1.id alone
    int status;            // the child's status afterwards
    Strings warnings, errors;
    // Expected return of ItemValueInParents, where 1 means found. The null case skips that call,
    // so its 1 is not used.
    int inParents;         // the parent stage of the value check
  } cases[] = {
      {"in the only parent", "a", false, kCifPresent, {}, {}, 1},
      // A value missing from its only parent: a warning here, an error in the value check.
      {"missing from the only parent", "z", false, kCifParentMissing,
       {"Missing the parent item '_p1.id' of item '_c.ref' with value 'z'"}, {}, kCifParentChanged},
      {"only in the second of two", "b", true, kCifParentMissing,
       {"Missing the parent item '_p1.id' of item '_c.ref' with value 'b'"}, {}, kCifParentMissing},
      {"missing from both", "z", true, kCifParentChanged,
       {"Missing the parent item '_p1.id' of item '_c.ref' with value 'z'",
        "Missing the parent item '_p2.id' of item '_c.ref' with value 'z'"},
       {"Value 'z' of item '_c.ref' does not exist in any parent item"}, kCifParentChanged},
      {"a null child is not looked up", "?", true, kCifNull, {}, {}, 1},
  };
  for (const Case& k : cases) {
    // p1 holds a and A, p2 holds only b. That makes "b" a value found in the second parent alone,
    // and "z" one found in neither.
    OwnBlock own(std::string("data_r\nloop_\n_p1.id\na\nA\nloop_\n_p2.id\nb\nloop_\n_c.ref\n_c.n\n") + k.child + " 1\n");
    CifDataBlock& b = own.Block();
    CifDataItem* ref = ItemOf(b, "c", "ref");
    for (const char* parent : {"p1", "p2"}) {
      if (!k.twoParents && std::string(parent) == "p2") continue;
      // No dictionary is read here, so the links are built by hand. Item 0 is id, the only item
      // written for either parent, and the links are looked up in the order they are appended.
      CifCategoryIndex e;
      e.categoryIndex = b.GetIndex(parent);
      e.itemIndex = 0;
      e.name = CifString((std::string("_") + parent + ".id").c_str());
      ref->_linkParents.Append(e);
    }
    b.CheckParentsChildrenRelation();
    // For "b" with two parents the status is kCifParentMissing although p2 has the value: one
    // parent without it is enough for the warning and the status. The error needs both to lack it.
    EXPECT_EQ(Statuses(b, "c", "ref"), std::vector<int>{k.status}) << k.name;
    EXPECT_EQ(Messages(b._warnings), k.warnings) << k.name;
    EXPECT_EQ(Messages(b._errors), k.errors) << k.name;
    // The parent stage of the value check: the same messages, no status change.
    if (k.status != kCifNull) {
      // A separate value, not the one stored in the block, shows that the lookup leaves the status
      // alone. The call comes after the message comparisons because it can add the same messages
      // to the block again.
      CifItemValue v(kCifText, 1, kCifPresent, k.child);
      EXPECT_EQ(b.ItemValueInParents(&v, b.GetIndex("c"), 0), k.inParents) << k.name;
      EXPECT_EQ(v._status, kCifPresent);
    }
  }
}

TEST(CifCheckStructure, ValuesExistByTypeAndCase) {
  OwnBlock own("data_v\nloop_\n_t.s\n_t.i\n_t.r\nAbc 7 2.50\n? . ?\n");
  CifDataBlock& b = own.Block();
  int c = b.GetIndex("t");
  CifDataItem& i = *ItemOf(b, "t", "i");
  CifDataItem& r = *ItemOf(b, "t", "r");
  // The type is set on the stored values as well as on the item, so 7L finds the 7 of the first
  // row while the text "7" does not.
  for (unsigned int k = 0; k < i._itemValues._count; ++k) i._itemValues._data[k].SetDataType(kCifInteger);
  i._dataType = kCifInteger;
  for (unsigned int k = 0; k < r._itemValues._count; ++k) r._itemValues._data[k].SetDataType(kCifReal);
  r._dataType = kCifReal;
  struct Case {
    CifItemValue value;
    int item;  // 0 s, 1 i, 2 r
    int exists;
  } cases[] = {
      {CifItemValue(kCifText, 1, kCifPresent, "Abc"), 0, 1},
      {CifItemValue(kCifText, 1, kCifPresent, "abc"), 0, 0},  // the item compares with regard to case
      {CifItemValue(kCifText, 1, kCifNull, ""), 0, 1},         // nothing to look for
      {CifItemValue(7L), 1, 1},
      {CifItemValue(8L), 1, 0},
      {CifItemValue(kCifText, 1, kCifPresent, "7"), 1, 0},  // another data type
      {CifItemValue(2.5), 2, 1},                             // "2.50" and 2.5 are the same number
      {CifItemValue(2.25), 2, 0},
  };
  for (Case& k : cases) EXPECT_EQ(b.ItemValueExist(&k.value, c, k.item), k.exists) << k.value._valueText._text;
  // The flag is cleared only after the table has run, since the table expects "abc" to be absent.
  // The same lookup now finds "Abc".
  ItemOf(b, "t", "s")->_case = 0;
  CifItemValue lower(kCifText, 1, kCifPresent, "abc");
  EXPECT_EQ(b.ItemValueExist(&lower, c, 0), 1);
  // Category and item names are matched without regard to case, whatever the case flag of the item
  // says about its values.
  EXPECT_EQ(b.ItemValueExist(&lower, "T", "S"), 1);
  EXPECT_EQ(b.ItemValueExist(&lower, "t", "nothing"), 0);
  // Indexes past the end, like the unknown item name above, give 0 and not an error code.
  EXPECT_EQ(b.ItemValueExist(&lower, c + 5, 0), 0);
  EXPECT_EQ(b.ItemValueExist(&lower, c, 9), 0);
}

TEST(CifCheckStructure, MandatoryAndImplicitItemsOfSaveFrames) {
  Road road(Fixture("dict_mini.dic"), "");
  // A dictionary read against ddl_core whose frames leave out or spoil what DDL2 requires.
  Scratch s;
  std::string path = s.Write("faulty.dic",
                             "data_faulty.dic\n"
                             "_dictionary.title faulty.dic\n"
                             "save_thing\n"
                             "    _category.description 'Leaves out its id.'\n"
                             "    _category.mandatory_code no\n"
                             "    save_\n"
                             "save__thing.a\n"
                             "    _item.category_id thing\n"
                             "    _item.mandatory_code no\n"
                             "    _item_type.code code\n"
                             "    save_\n"
                             "save__thing.b\n"
                             "    _item.name .\n"
                             "    _item.category_id thing\n"
                             "    _item.mandatory_code no\n"
                             "    _item_type.code code\n"
                             "    save_\n");
  CifFile& file = road.file;
  ASSERT_EQ(file.ReadFile(path.c_str(), file._datablocks._data[0]._datablockName._text, 1), 1);
  // The block just read is the last of the file, so the reference is taken only after ReadFile has
  // added it.
  CifDataBlock& d = file._datablocks._data[file._datablocks._count - 1];
  // One omission gives two errors, because _category.id is both a mandatory item and the key of
  // its category. Unlike _item.name, it is not filled from the frame's name.
  EXPECT_EQ(Messages(d._errors),
            (Strings{"Value for mandatory item '_category.id' is missing", "Category key '_category.id' is missing"}));
  // An explicit "." in _item.name is kept and only warned about. The name of _item_type in the
  // same frame is still filled with _thing.b, which then has no match among the values of its
  // parent _item.name; hence the second warning.
  EXPECT_EQ(Messages(d._warnings),
            (Strings{"Value for implicit mandatory item '_item.name' specified as n.a.",
                     "Missing the parent item '_item.name' of item '_item_type.name' with value '_thing.b'"}));
  // The line of the category's first value in the frame.
  EXPECT_NE(Lines(d._errors)[0].find("(line 4)]"), std::string::npos) << Lines(d._errors)[0];
  // The frame's name fills the implicit item: the item is known by it.
  EXPECT_EQ(Column(d, "item", "name"), (Strings{"_thing.a", "."}));
  EXPECT_EQ(Column(d, "item_type", "name"), (Strings{"_thing.a", "_thing.b"}));
  EXPECT_GE(d._nameAttributes.GetIndex("_thing.a"), 0);
  // No save-frame column is left behind.
  for (unsigned int c = 0; c < d._categories._count; ++c)
    for (unsigned int i = 0; i < d._categories._data[c]._items._count; ++i)
      EXPECT_EQ(Text(d._categories._data[c]._items._data[i]._keyword).rfind("temp.", 0), std::string::npos);
}

// The key comes from _category_key in the same block, and the test calls no check itself. Row 2
// fills the null v of row 0 with 3, and row 3 counts as a repeat because A matches a here. Its "."
// and z change nothing, nor does the 4 of the last row, since b already has 2.
TEST(CifCheckStructure, DuplicateRowsOfADictionary) {
  OwnBlock own(
      "data_o\n_category_key.id t\n_category_key.name '_t.k'\n"
      "loop_\n_t.k\n_t.v\n_t.w\na ? x\nb 2 y\na 3 ?\nA . z\nb 4 ?\n");
  CifDataBlock& b = own.Block();
  EXPECT_EQ(Column(b, "t", "k"), (Strings{"a", "b"}));
  EXPECT_EQ(Column(b, "t", "v"), (Strings{"3", "2"}));
  EXPECT_EQ(Column(b, "t", "w"), (Strings{"x", "y"}));
  ASSERT_NE(CategoryOf(b, "t"), nullptr);
  // The key is listed without its category name, and the block's own datablock_id is added after
  // it.
  EXPECT_EQ(Lines(CategoryOf(b, "t")->_keys), (Strings{"k", "datablock_id"}));
}

// A category the dictionary gives no keys keeps every row, even rows that are
// alike in every column: the block name that all its rows share is no key.
TEST(CifCheckStructure, RowsOfACategoryWithoutKeysAllStay) {
  // atom_site serves as the keyed counterpart to note. The second note loop repeats "first 1" once
  // more, so a merge within a loop or across loops would leave fewer than the 4 + 2 = 6 rows
  // expected.
  const std::string text =
      "data_x\nloop_\n_atom_site.id\n_atom_site.type_symbol\na1 C\na1 C\n"
      "loop_\n_note.line\n_note.mark\nfirst 1\nsecond 2\nfirst 1\nthird ?\n"
      "loop_\n_note.line\n_note.mark\nfirst 1\nfourth 4\n";
  for (int check : {0, 1}) {
    Road road(Fixture("dict_mini.dic"), text, check);
    ASSERT_EQ(road.data, 1) << check;
    CifDataBlock& b = road.Data();
    EXPECT_EQ(Column(b, "note", "line"), (Strings{"first", "second", "first", "third", "first", "fourth"})) << check;
    EXPECT_EQ(Column(b, "note", "mark"), (Strings{"1", "2", "1", "?", "1", "4"})) << check;
    // The category the dictionary does key still merges its repeated row, when checking.
    EXPECT_EQ(Column(b, "atom_site", "id"), check ? Strings{"a1"} : (Strings{"a1", "a1"})) << check;
    // Only duplicate-key warnings are collected, so warnings on other matters do not affect the
    // comparison. With the check on, the two that remain both belong to atom_site and none to
    // note.
    Strings duplicates;
    for (const std::string& w : Messages(b._warnings))
      if (w.find("Duplicate key values") != std::string::npos) duplicates.push_back(w);
    EXPECT_EQ(duplicates, check ? (Strings{"Duplicate key values 'a1' of item 'id' are detected",
                                           "Duplicate key values 'x' of item 'datablock_id' are detected"})
                                : Strings{})
        << check;
  }
}

// Item a is compared with the other items of its category: they have to share its dictionary name
// and version. The result is 1 when they do and 0 when one differs.
TEST(CifCheckStructure, ItemsFromAnotherDictionary) {
  OwnBlock own("data_a\n_t.a 1\n_t.b 2\n_t.c 3\n");
  CifDataBlock& b = own.Block();
  CifCategory& t = *CategoryOf(b, "t");
  // Sets the alias fields directly in place of reading them from a dictionary, and returns the
  // item so that a can be handed to the check.
  auto alias = [&](const char* item, const char* name, const char* dictionary, const char* version) {
    CifDataItem* it = ItemOf(b, "t", item);
    it->_alias->aliasName = name;
    it->_alias->dictionary = dictionary;
    it->_alias->version = version;
    return it;
  };
  CifString mine("mine.dic");
  CifDataItem* a = alias("a", "_t_a", "core.dic", "2.0");
  alias("b", "_t_b", "core.dic", "2.0");
  alias("c", "_t_c", "core.dic", "2.0");
  EXPECT_EQ(t.CheckDictionaryVersion(a, &b, &mine, 9), 1);
  // Only the version of c changes, from 2.0 to 3.1, which shows that the same dictionary name is
  // not enough.
  alias("c", "_t_c", "core.dic", "3.1");
  EXPECT_EQ(t.CheckDictionaryVersion(a, &b, &mine, 9), 0);
  // This list covers both calls, so it also shows that the first, with matching versions, gave no
  // warning. The message names the alias of the checked item a, then the item that differs.
  EXPECT_EQ(Messages(b._warnings),
            Strings{"Item name '_t_a' exists in different dictionary 'core.dic'(2.0)  from item '_t_c' dictionary "
                    "'core.dic'(3.1)"});
}
