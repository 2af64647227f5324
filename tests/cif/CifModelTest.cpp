// Values, items, categories, data blocks, name records, the file object and
// the adders of categories, rows and columns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifTestSupport.h"

using Strings = std::vector<std::string>;

// Each case feeds one token to a fresh value, then checks the returned status, the text kept and
// the typed number. The text is kept as written even when the number uses only part of it:
// "1.5(3)" stays whole while realVal is 1.5, and "1.9" stays whole while intVal is 1.
TEST(CifModelValue, UpdatesFromTokens) {
  struct Case {
    unsigned int type;
    int status;
    const char* text;
    int resultStatus;
    const char* keptText;
    // Compared only when the resulting status is 0 and the type is 2 (intVal) or 3 (realVal), so
    // the 0 in the "?" and "." rows is a filler.
    double number;  // the typed copy of a numeric value
  } cases[] = {
      {2, 0, "12abc", 0, "12abc", 12}, {3, 0, "1.5(3)", 0, "1.5(3)", 1.5}, {2, 0, "1.9", 0, "1.9", 1},
      {1, 1, "?", 1, "", 0},           {1, 2, ".", 2, "", 0},              {3, 0, "-2e2", 0, "-2e2", -200},
  };
  for (const Case& c : cases) {
    CifItemValue v;
    EXPECT_EQ(v.UpdateItemValue(c.type, c.status, c.text), c.resultStatus) << c.text;
    EXPECT_EQ(Text(v._valueText), c.keptText) << c.text;
    if (c.resultStatus == 0 && c.type == 2) EXPECT_EQ(v._value.intVal, static_cast<int64_t>(c.number)) << c.text;
    if (c.resultStatus == 0 && c.type == 3) EXPECT_DOUBLE_EQ(v._value.realVal, c.number) << c.text;
  }
  // One object changes kind here: it first holds a string in stringVal, then the update with type
  // 3 must leave 2.5 in realVal.
  CifItemValue text;
  text.UpdateItemValue(1, 0, "abc");
  ASSERT_NE(text._value.stringVal, nullptr);
  EXPECT_EQ(text.UpdateItemValue(3, 0, "2.5"), 0);
  EXPECT_DOUBLE_EQ(text._value.realVal, 2.5);
}

TEST(CifModelValue, ConstructorsTypesAndStatuses) {
  EXPECT_EQ(Text(CifItemValue(-5)._valueText), "-5");
  EXPECT_EQ(Text(CifItemValue(2.5)._valueText), "2.500000");
  // A text built from a CifString takes its status from its content: "." gives 2 and still keeps
  // its text, an empty string gives 1, but "?" is an ordinary value with status 0. In the token
  // test above the caller passes the status itself, and there "?" and "." leave an empty text.
  EXPECT_EQ(CifItemValue(0, CifString(".", 1))._status, 2);
  EXPECT_EQ(Text(CifItemValue(0, CifString(".", 1))._valueText), ".");
  EXPECT_EQ(CifItemValue(0, CifString("?", 1))._status, 0);
  EXPECT_EQ(CifItemValue(0, CifString())._status, 1);
  // An unknown type number does not throw; it shows up as 10004 in the status, the same code the
  // mismatched updates below return.
  EXPECT_EQ(CifItemValue(7, 1, 1)._status, 10004);

  CifItemValue v(1, 1, 0, "3.9");
  // Changing the type to 2 cuts the fraction towards zero, 3.9 to 3 and -3.9 to -3, without
  // rounding. The text keeps its fraction.
  v.SetDataType(2);
  EXPECT_EQ(v._value.intVal, 3);
  EXPECT_EQ(Text(v._valueText), "3.9");
  CifItemValue n(1, 1, 0, "-3.9");
  n.SetDataType(2);
  EXPECT_EQ(n._value.intVal, -3);
  CifItemValue five(2, 1, 0, "7");
  // Type 5 is not stored as such: the value ends up as type 1, with its string made from the text
  // "7".
  five.SetDataType(5);
  EXPECT_EQ(five._dataType, 1);
  ASSERT_NE(five._value.stringVal, nullptr);
  EXPECT_EQ(Text(*five._value.stringVal), "7");

  CifItemValue status(2, 1, 0, "42");
  // A status other than 0 clears the number but not the value for good: going back to status 0
  // brings 42 back.
  status.SetDataStatus(1001);
  EXPECT_EQ(status._status, 1001);
  EXPECT_EQ(status._value.intVal, 0);
  status.SetDataStatus(0);
  EXPECT_EQ(status._value.intVal, 42);

  CifItemValue real(3.0);
  // A whole number is refused by a real value, while a double is taken and its text rewritten with
  // six decimals.
  EXPECT_EQ(real.UpdateItemValue(5L), 10004);
  EXPECT_EQ(real.UpdateItemValue(0.5), 0);
  EXPECT_EQ(Text(real._valueText), "0.500000");
  CifItemValue source(0, CifString("x", 1));
  // The code 10004 does not mean that nothing changed: the source's text "x" has been taken over
  // all the same.
  EXPECT_EQ(real.UpdateItemValue(&source), 10004);
  EXPECT_EQ(Text(real._valueText), "x");
}

TEST(CifModelValue, StructuredValues) {
  // A value made with three elements keeps them in arrayVal and refuses a plain token with 10057.
  // The elements are appended directly, and valid indexes run from 0 to 2, so 3 gives 10051 and
  // leaves the pointer null.
  CifItemValue s(3, 3, 1);
  EXPECT_EQ(s.UpdateItemValue(1, 0, "x"), 10057);
  for (const char* t : {"1", "2", "3"}) s._value.arrayVal->Append(CifItemValue(3, 1, 0, t));
  CifString* text = nullptr;
  EXPECT_EQ(s.GetItemValue(&text, 3), 10051);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(s.GetItemValue(&text, 2), 0);
  EXPECT_EQ(Text(*text), "3");
  // The copy must own its elements. Changing its first one leaves the source at "1", and the
  // source is looked at again after the copy is destroyed, when a shared array would already be
  // gone.
  std::unique_ptr<CifItemValue> copy(new CifItemValue(s));
  (*copy->_value.arrayVal)[0].UpdateItemValue(3, 0, "9");
  EXPECT_EQ(Text((*s._value.arrayVal)[0]._valueText), "1");
  copy.reset();
  EXPECT_EQ(s._value.arrayVal->_count, 3u);
}

TEST(CifModelItem, NamesValuesAndOrder) {
  CifDataItem item;
  // The full name is put in lower case, while the keyword keeps the case it was given. The
  // two-argument form below takes the keyword from what follows the dot.
  item.SetKeyword("Atom_Site", "Label", nullptr);
  EXPECT_EQ(Text(item._name), "_atom_site.label");
  EXPECT_EQ(Text(item._keyword), "Label");
  ASSERT_NE(item._alias, nullptr);
  EXPECT_EQ(item.GetItemAliasName(nullptr, nullptr), item._alias);
  CifDataItem full;
  full.SetKeyword("_cell.length_a", nullptr);
  EXPECT_EQ(Text(full._keyword), "length_a");

  item._dataType = 2;
  CifItemValue text(0, CifString("t", 1));
  EXPECT_EQ(item.AppendItemValue(&text), 10004);
  CifItemValue one(1L);
  // By the end of the additions the item holds three values, since one deletion leaves two. Valid
  // reading indexes are therefore 0 to 2, and both -1 and 3 are answered with 10051.
  EXPECT_EQ(item.AppendItemValue(&one), 1);
  EXPECT_EQ(item.InsertItemValue(2, &one), 1);
  EXPECT_EQ(item.InsertItemValue(4, &one), 10051);
  // A recognisable non-null address that no value can have, so the check after the two refused
  // reads proves that they leave the output pointer alone.
  CifString* out = reinterpret_cast<CifString*>(&item);
  EXPECT_EQ(item.GetItemValue(-1, &out, 0), 10051);
  EXPECT_EQ(item.GetItemValue(3, &out, 0), 10051);
  EXPECT_EQ(out, reinterpret_cast<CifString*>(&item));
  EXPECT_EQ(item.DeleteItemValue(0), 1);
  EXPECT_EQ(item.ValueCount(), 2);

  CifDataItem m;
  m._structureIndex = 1;
  m._structureDimension = 3;
  int order = -1;
  int two[] = {2, 1};
  // Indexes are counted from 1 and the order from 0, so index 2 gives order 1. Index 4 lies beyond
  // the dimension of 3, and two indexes do not suit an item with one; both give 10057.
  EXPECT_EQ(m.GetItemValueOrder(two, 1, &order), 0);
  EXPECT_EQ(order, 1);
  int four[] = {4};
  EXPECT_EQ(m.GetItemValueOrder(four, 1, &order), 10057);
  EXPECT_EQ(m.GetItemValueOrder(two, 2, &order), 10057);
}

TEST(CifModelItem, CopiesAreIndependent) {
  CifDataItem a;
  a.SetKeyword("c", "x", "written");
  a._aliasNames = new ReVarCifArray<CifAlias>;
  CifAlias alias;
  alias.aliasName = "_old";
  alias.dictionary = "cif_core.dic";
  alias.version = "2.0";
  a._aliasNames->Append(alias);
  CifItemValue v(0, CifString("v", 1));
  a.AppendItemValue(&v);
  // Both the values and the separately allocated alias list must be duplicated, so one entry of
  // each is changed in the copy and then read from the original.
  CifDataItem b(a);
  b._itemValues[0].UpdateItemValue(1, 0, "changed");
  (*b._aliasNames)[0].aliasName = "_new";
  EXPECT_EQ(Text(a._itemValues[0]._valueText), "v");
  EXPECT_EQ(Text((*a._aliasNames)[0].aliasName), "_old");
  // The dictionary name matches whatever its case, but the version has to agree as well: "3.0"
  // finds nothing.
  CifString dict("CIF_CORE.DIC", 1), version("2.0", 1), other("3.0", 1);
  EXPECT_NE(a.GetItemAliasName(&dict, &version), nullptr);
  EXPECT_EQ(a.GetItemAliasName(&dict, &other), nullptr);
}

TEST(CifModelCategory, LookupsAndNames) {
  CifCategory c;
  // All three spellings reduce to "item": a leading underscore and everything from the dot on are
  // dropped. The return value is the length of what remains, and 0 for a null name.
  struct {
    const char* name;
    const char* category;
    int length;
  } names[] = {{"_item.name", "item", 4}, {"item", "item", 4}, {"_item", "item", 4}};
  for (auto& n : names) {
    EXPECT_EQ(c.SetCategoryName(n.name), n.length);
    EXPECT_EQ(Text(c._categoryName), n.category);
  }
  EXPECT_EQ(c.SetCategoryName(nullptr), 0);
  CifDataItem m, mx, v;
  m.SetKeyword("item", "m", nullptr);
  // More than one structure value makes "m" a structured item, so "m[1][2]" finds it. "m_x" and
  // "name" are left unstructured, and an index in brackets makes their lookups fail.
  m._structureNumValue = 9;
  mx.SetKeyword("item", "m_x", nullptr);
  v.SetKeyword("item", "name", nullptr);
  for (int i = 0; i < 3; ++i) {
    CifItemValue value(0, CifString(std::to_string(i).c_str(), 1));
    v.AppendItemValue(&value);
  }
  c._items.Append(m);
  c._items.Append(mx);
  c._items.Append(v);
  EXPECT_EQ(c.GetIndex("NAME"), 2);
  EXPECT_EQ(c.GetIndex("m[1][2]"), 0);
  EXPECT_EQ(c.GetIndex("m_x[1]"), -1);
  EXPECT_EQ(c.GetIndex("name[1]"), -1);
  // Only the third item has values, so the row count cannot be taken from the first item alone.
  EXPECT_EQ(c.CountRows(), 3);
  CifString* text = reinterpret_cast<CifString*>(&c);
  EXPECT_EQ(c.GetItemValue(&text, CifString("none", 1), 0), 10052);
  EXPECT_EQ(text, reinterpret_cast<CifString*>(&c));

  int* indexes = nullptr;
  int count = 0;
  CifString base;
  // The index array is allocated for the caller, who must release it with delete[]. "m[1][3]"
  // splits into base "m" and the indexes 1 and 3, just as written.
  EXPECT_EQ(GetDataItemIndexes(CifString("m[1][3]", 1), &indexes, &count, &base), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], 3);
  EXPECT_EQ(Text(base), "m");
  delete[] indexes;
  CifString joined;
  JoinCategoryItemName("Cell", "Length_A", &joined);
  EXPECT_EQ(Text(joined), "_Cell.Length_A");

  ReVarCifArray<CifString> list;
  c._items[2]._case = 0;
  // Column 2 is both searched and read, so the row holding "1" gives back "1".
  c.GetItemAttribute(CifString("1", 1), 2, 2, &list);
  EXPECT_EQ(Lines(list), (Strings{"1"}));
}

TEST(CifModelBlock, CategoryOrderAndMessages) {
  CifDataBlock b;
  EXPECT_EQ(b.GetInsertIndex("x"), 0);
  for (const char* n : {"category", "item", "item_type_list"}) {
    CifCategory c;
    c.SetCategoryName(n);
    b._categories.Append(c);
  }
  // For a category that is present the insert index is its own position; otherwise it is where the
  // name keeps the order. "datablock" belongs between "category" and "item", so 1, and "name"
  // comes after all three, so 3. Case does not matter.
  struct {
    const char* name;
    int insert;
    int index;
  } cases[] = {{"category", 0, 0}, {"ITEM", 1, 1}, {"datablock", 1, -1}, {"name", 3, -1}, {"item_type_list", 2, 2}};
  for (auto& c : cases) {
    EXPECT_EQ(b.GetInsertIndex(c.name), c.insert) << c.name;
    EXPECT_EQ(b.GetIndex(c.name), c.index) << c.name;
  }
  b._fileName = "f.cif";
  b.SetDatablockName("b");
  // Level 1 goes to the errors and level 2 to the warnings, while level 3 enters neither list. A
  // line of -1 leaves the line part out, and a block without a file name, as below, drops the
  // whole file part even if a line is given.
  b.ErrorMessage(1, 12, "t");
  b.ErrorMessage(2, -1, "w");
  b.ErrorMessage(3, 1, "x");
  EXPECT_EQ(Lines(b._errors), (Strings{"ERROR: File[f.cif(line 12)] Datablock(b) \"t\""}));
  EXPECT_EQ(Lines(b._warnings), (Strings{"Warning: File(f.cif) Datablock(b) \"w\""}));
  CifDataBlock memory;
  memory.ErrorMessage(1, 3, "m");
  EXPECT_EQ(Lines(memory._errors), (Strings{"ERROR: Datablock() \"m\""}));

  CifDataBlock copy(b);
  copy._datablockName[0] = 'z';
  EXPECT_EQ(Text(b._datablockName), "b");
  // Null is the answer both for a category index out of range and for a category that has no
  // items.
  EXPECT_EQ(b.GetColumnItemValues(-1, 0), nullptr);
  EXPECT_EQ(b.GetColumnItemValues(0, 0), nullptr);
  b.FreeExtra();
  EXPECT_EQ(b._categories._count, 3u);
}

TEST(CifModelNames, SortedIndexAndAliases) {
  CifNameAttributes index;
  EXPECT_EQ(index.GetInsertIndex("_a.b"), 0);
  EXPECT_EQ(index.GetIndex("_a.b"), -1);
  for (const char* n : {"_a.x", "_ab", "_a_"}) {  // "." before letters before "_"
    CifNameAttribute r;
    r._name = n;
    // Each record goes in at the index the lookup returns, which is what keeps the array sorted.
    // The order is that of upper-case ASCII, where "_" (95) follows "Z" (90); comparing in lower
    // case would put "_a_" before "_ab".
    index.InsertAt(static_cast<unsigned int>(index.GetInsertIndex(n)), &r, 1);
  }
  EXPECT_EQ(Text(index[0]._name), "_a.x");
  EXPECT_EQ(Text(index[1]._name), "_ab");
  EXPECT_EQ(Text(index[2]._name), "_a_");
  EXPECT_EQ(index.GetIndex("_AB"), 1);
  index[2]._aliasNames = new ReVarCifArray<CifAlias>;
  CifAlias a;
  a.aliasName = "_old_name";
  index[2]._aliasNames->Append(a);
  EXPECT_EQ(index.GetIndex("_OLD_NAME"), 2);

  CifNameAttribute two, three;
  two._aliasNames = new ReVarCifArray<CifAlias>;
  three._aliasNames = new ReVarCifArray<CifAlias>;
  for (const char* n : {"a", "b"}) {
    a.aliasName = n;
    two._aliasNames->Append(a);
  }
  for (const char* n : {"x", "y", "z"}) {
    a.aliasName = n;
    three._aliasNames->Append(a);
  }
  // Copying a shorter list over a longer one must replace it: two aliases remain, with nothing
  // left over from the three.
  three.Copy(two);
  ASSERT_EQ(three._aliasNames->_count, 2u);
  EXPECT_EQ(Text((*three._aliasNames)[1].aliasName), "b");
  CifCategoryIndex fresh;
  EXPECT_EQ(fresh.categoryIndex, -1);
  EXPECT_EQ(fresh.itemIndex, -1);
}

TEST(CifModelFile, TypesDeletionAndAdders) {
  CifScratchFolder folder;
  CifFile file;
  // The dictionary has to be read first, because the data file names its block "dict" in the next
  // call. It becomes block 0 and the data block 1.
  file.ReadFile(folder.Write("d.dic", "data_dict\nloop_\n_category.id\natom\ncell\n").c_str(), nullptr, 0);
  file.ReadFile(folder.Write("s.cif", "data_s\nloop_\n_atom.a\n_atom.b\n_atom.c\n1 2 3\n").c_str(), "dict", 0);
  ASSERT_EQ(file._datablocks._count, 2u);
  // The code tells which index was wrong: 10052 the item, 10054 the block, 10053 the category.
  EXPECT_EQ(file.GetItemDataType(1, 0, 99), 10052);
  EXPECT_EQ(file.GetItemDataType(-1, 0, 0), 10054);
  EXPECT_EQ(file.GetItemDataType(1, 5, 0), 10053);
  EXPECT_EQ(file.GetItemDataType(1, CifString("atom", 1), CifString("A", 1)), 1);
  EXPECT_EQ(file.GetDictionaryDataBlock(1), &file._datablocks[0]);

  CifDataBlock& s = file._datablocks[1];
  int atom = s.GetIndex("atom");
  EXPECT_EQ(s.AddRow(atom), 3);  // a, b, c and datablock_id: the item count minus one
  // The added row gets the block's own name in its datablock_id column.
  EXPECT_EQ(Strings({Text(s._categories[atom]._items[3]._itemValues[1]._valueText)}), Strings{"s"});
  CifCategory& c = s._categories[atom];
  // A new column is filled down to the existing two rows with the given value. The second call
  // differs only in case, so it adds no column and leaves "n" in place.
  c.AddDataItem(nullptr, "note", CifString("n", 1));
  c.AddDataItem(nullptr, "NOTE", CifString("other", 1));
  ASSERT_EQ(c._items._count, 5u);
  EXPECT_EQ(c._items[4]._itemValues._count, 2u);
  EXPECT_EQ(Text(c._items[4]._itemValues[1]._valueText), "n");
  EXPECT_EQ(c.AddDataItem(&file._datablocks[0], &s, "unknown"), nullptr);
  EXPECT_TRUE(AnyContains(s._errors, "Add new column error: Item name 'unknown' does not exist in dictionary 'dict'"));
  EXPECT_EQ(c.AddDataItem(&file._datablocks[0], &s, "datablock_id"), nullptr);
  EXPECT_TRUE(AnyContains(s._errors, "exists in the current category 'atom'"));

  EXPECT_EQ(s.AddCategory(&file._datablocks[0], "ATOM"), nullptr);
  EXPECT_TRUE(AnyContains(s._errors, "Category name 'ATOM' already exists in the current datablock 's'"));
  // The category is named in the dictionary and absent from this block, so it is created, with
  // datablock_id as its first item and its last key.
  CifCategory* cell = s.AddCategory(&file._datablocks[0], "cell");
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->_items._count, 1u);
  EXPECT_EQ(Text(cell->_items[0]._keyword), "datablock_id");
  EXPECT_EQ(Lines(cell->_keys).back(), "datablock_id");

  // Deleting block 0 moves the data block from index 1 to 0, so it is fetched anew instead of
  // through the earlier references. Its dictionary is gone, and its dictionary index must become
  // -1 rather than point at whatever now holds that place.
  file.DeleteDataBlock(0);
  ASSERT_EQ(file._datablocks._count, 1u);
  EXPECT_EQ(file._datablocks[0]._dictionaryIndex, -1);
  EXPECT_EQ(file.GetDictionaryDataBlock(0), nullptr);
  EXPECT_EQ(file.MergeDataBlock("m", 0, 5), -1);
  // Capturing has to start before anything is printed, and the text is collected afterwards.
  CaptureCif();
  file.PrintDiagnostics();
  std::string printed = CapturedCif();
  EXPECT_EQ(printed.rfind("\nThere are ", 0), 0u);
  EXPECT_NE(printed.find(" errors in block s [0]\n\n"), std::string::npos);
}
