// Editing a block's rows and values: placing categories, inserting, deleting
// and updating single values with the dictionary's defaults and the cascade to
// child values, and merging blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

namespace {
// A category of text items with the given rows (empty text: null).
CifCategory MakeCategory(const char* name, const Strings& items, const std::vector<Strings>& rows) {
  CifCategory c;
  c.SetCategoryName(name);
  for (std::size_t k = 0; k < items.size(); ++k) {
    CifDataItem item;
    item.SetKeyword(name, items[k].c_str(), nullptr);
    for (const Strings& row : rows) {
      CifItemValue v(kCifText, 1, row[k].empty() ? kCifNull : kCifPresent, row[k].c_str());
      item.AppendItemValue(&v);
    }
    c._items.Append(item);
  }
  return c;
}
}  // namespace

TEST(CifEdit, InsertRowsPlacesCategoriesInNameOrder) {
  CifDataBlock b;
  CifCategory second = MakeCategory("second", {"a"}, {{"1"}});
  b.InsertRows(&b, &second, 0, -1);
  ASSERT_EQ(b._categories._count, 1u);
  EXPECT_EQ(b._categories._data[0]._order, 0);
  CifCategory first = MakeCategory("First", {"a"}, {{"1"}});
  b.InsertRows(&b, &first, 0, -1);
  ASSERT_EQ(b._categories._count, 2u);
  EXPECT_EQ(Text(b._categories._data[0]._categoryName), "First");
  EXPECT_EQ(b._categories._data[0]._order, 1);
  // Nothing for no category or a category without items.
  b.InsertRows(&b, nullptr, 0, -1);
  CifCategory empty;
  empty.SetCategoryName("aaa");
  b.InsertRows(&b, &empty, 0, -1);
  EXPECT_EQ(b._categories._count, 2u);
}

TEST(CifEdit, InsertRowsAppendsToACategoryOfTheSameName) {
  CifDataBlock b;
  CifCategory existing = MakeCategory("t", {"a", "c"}, {{"1", "x"}, {"2", "y"}, {"3", "z"}});
  b.InsertRows(&b, &existing, 0, -1);
  CifCategory incoming = MakeCategory("T", {"a", "b"}, {{"4", "p"}, {"5", "q"}});
  b.InsertRows(&b, &incoming, 0, 5);
  ASSERT_EQ(b._categories._count, 1u);
  EXPECT_EQ(Column(b, "t", "a"), (Strings{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Column(b, "t", "c"), (Strings{"x", "y", "z", "?", "?"}));
  EXPECT_EQ(Column(b, "t", "b"), (Strings{"?", "?", "?", "p", "q"}));
}

TEST(CifEdit, InsertUpdateAndDeleteSingleValues) {
  Road road(Fixture("dict_mini.dic"), "data_e\nloop_\n_atom_site.id\n_atom_site.occupancy\na1 0.5\na2 0.25\na3 0.75\n");
  CifDataBlock& d = road.Dictionary();
  CifDataBlock& b = road.Data();
  int c = b.GetIndex("atom_site");
  int occ = b._categories._data[c].GetIndex("occupancy");
  // A null value that a program inserts takes the default; one from a file line does not.
  CifItemValue null1(kCifReal, 1, kCifNull, nullptr);
  EXPECT_EQ(b.InsertItemValue(&d, &null1, c, occ, 3, 0, -1), 1);
  CifItemValue null2(kCifReal, 1, kCifNull, nullptr);
  EXPECT_EQ(b.InsertItemValue(&d, &null2, c, occ, 4, 0, 12), 1);
  EXPECT_EQ(Column(b, "atom_site", "occupancy"), (Strings{"0.5", "0.25", "0.75", "1.0", "?"}));
  // Rows beyond the column, bad indexes and names.
  CifItemValue v(0.125);
  EXPECT_EQ(b.InsertItemValue(&d, &v, c, occ, 7, 0, -1), kCifNoRow);
  EXPECT_EQ(b.InsertItemValue(&d, &v, c, 99, 0, 0, -1), kCifNoItem);
  EXPECT_EQ(b.InsertItemValue(&d, &v, -1, occ, 0, 0, -1), kCifNoCategory);
  EXPECT_EQ(b.InsertItemValue(&d, &v, CifString("atom_site"), CifString("nothing"), 0, 0, -1), kCifNoItem);
  EXPECT_EQ(b.InsertItemValue(&d, &v, CifString("nothing"), CifString("id"), 0, 0, -1), kCifNoCategory);
  // A value of another data type goes in and is reported.
  CifItemValue text(kCifText, 1, kCifPresent, "abc");
  EXPECT_EQ(b.InsertItemValue(&d, &text, CifString("ATOM_SITE"), CifString("Occupancy"), 0, 0, -1), kCifBadType);
  // A checked value that fails reports its status.
  CifItemValue tooBig(2.5);
  EXPECT_EQ(b.InsertItemValue(&d, &tooBig, c, occ, 0, 1, 20), kCifOutOfRange);
  EXPECT_EQ(Messages(b._errors).back(), "Value '2.500000' of item '_atom_site.occupancy' is out of item range");

  // Delete: the column shrinks, the others stay.
  int before = ItemOf(b, "atom_site", "occupancy")->ValueCount();
  EXPECT_EQ(b.DeleteItemValue(c, occ, 0, 0), 1);
  EXPECT_EQ(ItemOf(b, "atom_site", "occupancy")->ValueCount(), before - 1);
  EXPECT_EQ(ItemOf(b, "atom_site", "id")->ValueCount(), 3);
  EXPECT_EQ(b.DeleteItemValue(c, occ, 99, 0), kCifNoRow);
  EXPECT_EQ(b.DeleteItemValue(CifString("atom_site"), CifString("zz"), 0, 0), kCifNoItem);

  // Update without cascade: no check, the item's update result.
  CifItemValue quarter(0.25);
  EXPECT_EQ(b.UpdateItemValue(&d, &quarter, c, occ, 1, 0), kCifPresent);
  EXPECT_EQ(Column(b, "atom_site", "occupancy")[1], "0.250000");
  CifItemValue word(kCifText, 1, kCifPresent, "w");
  EXPECT_EQ(b.UpdateItemValue(&d, &word, c, occ, 1, 0), kCifBadType);
  EXPECT_EQ(b.UpdateItemValue(&d, &quarter, c, occ, 50, 0), kCifNoRow);
  // Update with a mode: a null value becomes the default, and is checked.
  CifItemValue none(kCifReal, 1, kCifNull, nullptr);
  b.UpdateItemValue(&d, &none, c, occ, 2, 1);
  EXPECT_EQ(Column(b, "atom_site", "occupancy")[2], "1.0");
}

TEST(CifEdit, ChangesReachChildValuesOnlyThroughTheGate) {
  // The children pass opens only when the changed value is no longer found in
  // its own column, which an item of another data type than its values shows.
  OwnBlock own("data_c\nloop_\n_p.id\na\nb\nloop_\n_c.ref\na\nb\na\n");
  CifDataBlock& b = own.Block();
  int p = b.GetIndex("p"), c = b.GetIndex("c");
  CifCategoryIndex child;
  child.categoryIndex = c;
  child.itemIndex = 0;
  child.name = CifString("_c.ref");
  ItemOf(b, "p", "id")->_linkChildren.Append(child);
  // The gate stays shut while the value stands in its column.
  EXPECT_EQ(b.CheckChildrenItemValueBeforeDelete(p, 0, 0, 1), 0);
  EXPECT_EQ(b.DeleteItemValue(p, 0, 1, 2), 1);
  EXPECT_EQ(Column(b, "c", "ref"), (Strings{"a", "b", "a"}));
  // Opened: mode 1 marks the children, mode 2 deletes them.
  ItemOf(b, "p", "id")->_dataType = kCifInteger;
  EXPECT_EQ(b.CheckChildrenItemValueBeforeDelete(p, 0, 0, 1), kCifParentChanged);
  EXPECT_EQ(Statuses(b, "c", "ref"), (std::vector<int>{kCifParentChanged, kCifPresent, kCifParentChanged}));
  EXPECT_EQ(b.DeleteItemValue(p, 0, 0, 2), kCifParentChanged);
  EXPECT_EQ(Column(b, "c", "ref"), (Strings{"a", "b", "a"}));  // the marked children are no longer present
}

TEST(CifEdit, MergeOfBlocks) {
  OwnBlock one("data_a\nloop_\n_t.k\n_t.v\n1 x\n2 y\n_u.z 5\n");
  OwnBlock two("data_b\nloop_\n_t.k\n_t.w\n3 q\n_s.z 6\n");
  CifDataBlock& a = one.Block();
  CifDataBlock& b = two.Block();
  // Blocks of different dictionaries do not merge.
  a._dictionaryIndex = 0;
  b._dictionaryIndex = 1;
  a.Merge(nullptr, &b);
  EXPECT_EQ(a._categories._count, 2u);
  b._dictionaryIndex = 0;
  unsigned int constructs = a._constructs._count;
  a.Merge(nullptr, &b);
  ASSERT_EQ(a._categories._count, 3u);
  EXPECT_EQ(Column(a, "t", "k"), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Column(a, "t", "v"), (Strings{"x", "y", "?"}));
  EXPECT_EQ(Column(a, "t", "w"), (Strings{"?", "?", "q"}));
  EXPECT_EQ(Column(a, "s", "z"), Strings{"6"});
  EXPECT_EQ(a._constructs._count, constructs + b._constructs._count);
  // A block merged with itself doubles its rows.
  a.Merge(nullptr, &a);
  EXPECT_EQ(Column(a, "s", "z"), (Strings{"6", "6"}));
}
