// Join queries: the Cartesian product of the join tables, selections,
// conditions linked by AND and OR, the comparison operators, value look-ups
// through a join, and the dictionary look-up built on them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "cif/CifJoin.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

namespace {
// Table A has 2 rows and b has 3, so their product has 6. One name is upper case and the other
// lower, which lets the tests ask for each in the other case.
const char* kTables =
    "data_j\n"
    "loop_\n_A.x\n_A.y\n1 p\n2 q\n"
    "loop_\n_b.u\n_b.v\nr 10\ns 20\nt 30\n";

// The keywords in column order. In a category made by a join they are full names such as "_A.x",
// not just the item part.
Strings Keywords(const CifCategory& c) {
  Strings out;
  for (unsigned int i = 0; i < c._items._count; ++i) out.push_back(Text(c._items._data[i]._keyword));
  return out;
}

// One column from top to bottom, as text only: a null and an empty value are not told apart by
// their status. The column index must be valid, as it is not checked.
Strings Values(CifCategory& c, unsigned int item) {
  Strings out;
  for (unsigned int r = 0; r < c._items._data[item]._itemValues._count; ++r)
    out.push_back(Text(c._items._data[item]._itemValues._data[r]._valueText));
  return out;
}
}  // namespace

TEST(CifJoin, ProductOfTheTables) {
  OwnBlock own(kTables);
  CifDataBlock& b = own.Block();
  CifJoin join;
  join.AddJoinTable(CifString("a"));
  // Asked for as "B" while the block has "b". The result is still named "A.b", so its name follows
  // the spelling in the block and not the one in the query.
  join.AddJoinTable(CifString("B"));
  std::unique_ptr<CifCategory> r(b.JoinTable(&join));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Text(r->_categoryName), "A.b");
  // With no selection each table brings all its columns, its own datablock_id included, in the
  // order in which the tables were added.
  EXPECT_EQ(Keywords(*r), (Strings{"_A.x", "_A.y", "_A.datablock_id", "_b.u", "_b.v", "_b.datablock_id"}));
  EXPECT_EQ(r->CountRows(), 6);
  EXPECT_EQ(Values(*r, 0), (Strings{"1", "2", "1", "2", "1", "2"}));  // the first table varies fastest
  // Product row = row of A + 2 * row of b. Row 3 is therefore A's row 1 with b's row 1: "2" beside
  // "s".
  EXPECT_EQ(Values(*r, 3), (Strings{"r", "r", "s", "s", "t", "t"}));
  // The full name is held in the keyword of a joined column; the name field stays empty.
  EXPECT_EQ(Text(r->_items._data[0]._name), "");

  // A table the block lacks spoils the whole join.
  join.AddJoinTable(CifString("nothere"));
  // The two good tables are still in the join, yet the result is null and not their product. A
  // join without tables gives null as well.
  EXPECT_EQ(b.JoinTable(&join), nullptr);
  CifJoin none;
  EXPECT_EQ(b.JoinTable(&none), nullptr);
}

TEST(CifJoin, SelectionsAndTheItemsConditionsName) {
  OwnBlock own(kTables);
  CifDataBlock& b = own.Block();
  {
    CifJoin join;
    join.AddSelection(CifString("b"), CifString("U"));
    join.AddJoinTable(CifString("b"));
    CifItemValue twenty(kCifText, 1, kCifPresent, "20");
    // Only u is selected, but the condition needs v, so v becomes a column of the result too,
    // while datablock_id, named by neither, is left out. Compared as text, "10" fails against
    // "20", and the rows s and t remain.
    join.AddJoinCondition(kCifJoinAnd, CifString("B"), CifString("v"), kCifJoinGreaterOrEqual, &twenty);
    std::unique_ptr<CifCategory> r(b.Join(&join));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Keywords(*r), (Strings{"_b.u", "_b.v"}));
    EXPECT_EQ(Values(*r, 0), (Strings{"s", "t"}));
  }
  // Tables B (items included, 2 rows) then A (none included, 3 rows): 6 rows; the other way round 2.
  for (bool bFirst : {true, false}) {
    CifJoin join;
    join.AddSelection(CifString("a"), CifString("x"));
    // Only x of table a is selected. When a comes first, b still multiplies its 2 rows by 3
    // although it adds no column; when b comes first, its rows do not count and a's 2 are left.
    // The order of the tables therefore changes the row count.
    if (bFirst) {
      join.AddJoinTable(CifString("a"));
      join.AddJoinTable(CifString("b"));
    } else {
      join.AddJoinTable(CifString("b"));
      join.AddJoinTable(CifString("a"));
    }
    std::unique_ptr<CifCategory> r(b.JoinTable(&join));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CountRows(), bFirst ? 6 : 2) << bFirst;
  }
}

TEST(CifJoin, AndBindsMoreTightlyThanOr) {
  // Writes a tree as text. A node without a left child is a leaf whose nodeValue is the index of a
  // condition; in an inner node the same field holds the linkage. The lambda receives itself as an
  // argument because it cannot name itself while its type is still being deduced.
  auto shape = [](const CifTree* t, auto&& self) -> std::string {
    if (!t) return "-";
    if (!t->left) return "c" + std::to_string(t->nodeValue);
    return "(" + self(t->left, self) + (t->nodeValue == kCifJoinAnd ? " AND " : " OR ") + self(t->right, self) + ")";
  };
  // A linkage joins a condition to the one before it, with 1 for AND and 2 for OR. In {1, 1, 2, 1}
  // the 2 belongs to c2, so the list splits there into c0 AND c1 on one side and c2 AND c3 on the
  // other. Runs of AND nest to the left, runs of OR to the right.
  struct Case {
    std::vector<int> linkages;  // of conditions 0..n-1 (the first is never used)
    const char* tree;
  } cases[] = {
      {{1}, "c0"},
      {{1, 2, 1}, "(c0 OR (c1 AND c2))"},
      {{1, 1, 2, 1}, "((c0 AND c1) OR (c2 AND c3))"},
      {{1, 2, 2}, "(c0 OR (c1 OR c2))"},
      {{2, 1, 1}, "((c0 AND c1) AND c2)"},
  };
  for (const Case& c : cases) {
    CifJoin join;
    for (int l : c.linkages) join.AddJoinCondition(l, CifString("a"), CifString("x"), kCifJoinEqual, nullptr);
    // Both input and output: the build starts at this condition and leaves the index of the last
    // one it used, n - 1 for n conditions. A start past the end gives no tree.
    int position = 0;
    std::unique_ptr<CifTree> tree(join.BuildConditionTree(&position));
    EXPECT_EQ(shape(tree.get(), shape), c.tree);
    EXPECT_EQ(position, static_cast<int>(c.linkages.size()) - 1);
    if (tree && tree->left) EXPECT_EQ(tree->left->parent, tree.get());
    int past = static_cast<int>(c.linkages.size());
    EXPECT_EQ(join.BuildConditionTree(&past), nullptr);
  }
  // c0 OR c1 AND c2 keeps a row where c0 holds and c1 fails.
  OwnBlock own(kTables);
  // Row (1, p) stays because c0 holds. Row (2, q) fails c0, and though c1 holds, the c2 bound to
  // it does not, so the row goes.
  CifJoin join;
  join.AddJoinTable(CifString("a"));
  CifItemValue one(kCifText, 1, kCifPresent, "1"), q(kCifText, 1, kCifPresent, "q");
  join.AddJoinCondition(kCifJoinAnd, CifString("a"), CifString("x"), kCifJoinEqual, &one);
  join.AddJoinCondition(kCifJoinOr, CifString("a"), CifString("y"), kCifJoinEqual, &q);
  join.AddJoinCondition(kCifJoinAnd, CifString("a"), CifString("x"), kCifJoinEqual, &one);
  std::unique_ptr<CifCategory> r(own.Block().Join(&join));
  EXPECT_EQ(Values(*r, 0), Strings{"1"});
  // Three conditions have the indexes 0 to 2, so -1 and 3 are both refused and remove nothing.
  // Only the delete at index 1 shortens the list, to two.
  EXPECT_EQ(join.DeleteJoinCondition(-1), kCifNoCondition);
  EXPECT_EQ(join.DeleteJoinCondition(3), kCifNoCondition);
  EXPECT_EQ(join.DeleteJoinCondition(1), 1);
  EXPECT_EQ(join._conditions._count, 2u);
}

// CondCompare is called on a bare condition with just its operator set, so no tables are needed.
// Not all operators come in opposite pairs: across data types both = and != fail, so one cannot be
// written as the negation of the other.
TEST(CifJoin, Comparisons) {
  auto text = [](const char* t) { return CifItemValue(kCifText, 1, kCifPresent, t); };
  // A value with no text, told apart by its status alone. Two nulls count as equal, but a null and
  // a not appropriate value do not.
  auto status = [](int s) { return CifItemValue(kCifText, 1, s, ""); };
  struct Case {
    const char* name;
    int op;
    CifItemValue left, right;
    // This flag is handed to CondCompare and matters for = and !=. The like cases pass 0 and still
    // expect "ABCD" not to match "%bc%".
    int caseSensitive;
    int holds;
  } cases[] = {
      {"= ignoring case", kCifJoinEqual, text("ABC"), text("abc"), 0, 1},
      {"= with case", kCifJoinEqual, text("ABC"), text("abc"), 1, 0},
      {"!= with case", kCifJoinNotEqual, text("ABC"), text("abc"), 1, 1},
      {"< by text", kCifJoinLess, text("10"), text("9"), 1, 1},
      {">= equal", kCifJoinGreaterOrEqual, text("b"), text("b"), 1, 1},
      {"<= bigger", kCifJoinLessOrEqual, text("c"), text("b"), 1, 0},
      {"> bigger", kCifJoinGreater, text("c"), text("b"), 1, 1},
      {"like ignores the flag", kCifJoinLike, text("ABCD"), text("%bc%"), 0, 0},
      {"like", kCifJoinLike, text("abcd"), text("%bc%"), 0, 1},
      {"not like", kCifJoinNotLike, text("abcd"), text("x%"), 0, 1},
      {"two nulls are equal", kCifJoinEqual, status(kCifNull), status(kCifNull), 1, 1},
      {"null and not appropriate differ", kCifJoinNotEqual, status(kCifNull), status(kCifNotAppropriate), 1, 1},
      {"< with a null", kCifJoinLess, status(kCifNull), text("a"), 1, 0},
      {"= across data types", kCifJoinEqual, text("5"), CifItemValue(5L), 1, 0},
      {"!= across data types", kCifJoinNotEqual, text("5"), CifItemValue(5L), 1, 0},
      {"like on numbers", kCifJoinLike, CifItemValue(5L), CifItemValue(5L), 1, 0},
      {"is null", kCifJoinIsNull, status(kCifNull), text("x"), 1, 1},
      {"is not null", kCifJoinIsNotNull, status(kCifNotAppropriate), text("x"), 1, 1},
      {"is appropriate", kCifJoinIsAppropriate, status(kCifNotAppropriate), text("x"), 1, 0},
      {"is not appropriate", kCifJoinIsNotAppropriate, status(kCifNotAppropriate), text("x"), 1, 1},
      {"is valid (null)", kCifJoinIsValid, status(kCifNull), text("x"), 1, 1},
      {"is not valid", kCifJoinIsNotValid, status(kCifBadType), text("x"), 1, 1},
      {"is not valid (present)", kCifJoinIsNotValid, text("a"), text("x"), 1, 0},
      {"code 15 holds", 15, text("a"), text("x"), 1, 1},
      {"code 0 holds for none", 0, text("a"), text("a"), 1, 0},
  };
  for (Case& c : cases) {
    CifJoinCondition condition;
    condition.operatorCode = c.op;
    EXPECT_EQ(condition.CondCompare(&c.left, &c.right, c.caseSensitive), c.holds) << c.name;
  }
  CifJoinCondition condition;
  condition.operatorCode = kCifJoinEqual;
  CifItemValue a = text("a");
  // A missing operand on either side makes the comparison fail instead of being read.
  EXPECT_EQ(condition.CondCompare(nullptr, &a, 1), 0);
  EXPECT_EQ(condition.CondCompare(&a, nullptr, 1), 0);
}

TEST(CifJoin, ConditionsBetweenItemsAndValueLookUps) {
  OwnBlock own("data_j\nloop_\n_p.k\n_p.name\n1 one\n2 two\n3 three\nloop_\n_c.k\n_c.w\n2 x\n3 y\n3 z\n");
  CifDataBlock& b = own.Block();
  CifJoin join;
  join.AddJoinTable(CifString("p"));
  join.AddJoinTable(CifString("c"));
  // This form compares two columns of the same product row. The row number is p + 3 * c, and the
  // keys agree at 1 (2 with 2), 5 and 8 (3 with 3), which gives the three rows expected below.
  join.AddJoinCondition(kCifJoinAnd, CifString("p"), CifString("k"), kCifJoinEqual, CifString("c"), CifString("k"));
  std::unique_ptr<CifCategory> r(b.Join(&join));
  ASSERT_NE(r, nullptr);
  int name = r->GetIndex("_p.name"), w = r->GetIndex("_c.w");
  EXPECT_EQ(Values(*r, static_cast<unsigned int>(name)), (Strings{"two", "three", "three"}));
  EXPECT_EQ(Values(*r, static_cast<unsigned int>(w)), (Strings{"x", "y", "z"}));

  // Look-ups through the join on the unfiltered product, counted from the last row.
  std::unique_ptr<CifCategory> product(b.JoinTable(&join));
  CifString* out = nullptr;
  int row = 0;
  // The fourth argument counts matches from the end, starting at 1, so 1 picks row 8 and 3 picks
  // row 1. The last argument receives the row in the product, not the position among the matches.
  EXPECT_EQ(product->GetItemValue(&out, CifString("_c.w"), &join, 1, &row), kCifPresent);
  EXPECT_EQ(Text(*out), "z");
  EXPECT_EQ(row, 8);
  CifItemValue* value = nullptr;
  EXPECT_EQ(product->GetItemValue(&value, CifString("_p.name"), &join, 3, &row), kCifPresent);
  EXPECT_EQ(Text(value->_valueText), "two");
  EXPECT_EQ(row, 1);  // rows 1, 5 and 8 qualify: p's row varies fastest
  // Only three rows match, so a fourth does not exist and the row is set to -1. As the count
  // starts at 1, asking for match 0 finds no row either.
  EXPECT_EQ(product->GetItemValue(&out, CifString("_c.w"), &join, 4, &row), kCifNoRow);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(product->GetItemValue(&out, CifString("_c.w"), &join, 0, &row), kCifNoRow);

  // A condition on a table that is not joined holds for no row.
  CifJoin stray;
  // Table c exists in the block and its k has values, but it is not among the joined tables. The
  // outcome is a category with no rows, unlike the null that an unknown join table gives.
  stray.AddJoinTable(CifString("p"));
  stray.AddJoinCondition(kCifJoinAnd, CifString("c"), CifString("k"), kCifJoinIsNotNull, nullptr);
  std::unique_ptr<CifCategory> empty(b.Join(&stray));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->CountRows(), 0);
}

TEST(CifJoin, CopiesAreIndependent) {
  CifJoin join;
  join.AddSelection(CifString("A"), CifString("X"));
  join.AddJoinTable(CifString("A"));
  CifItemValue v(kCifText, 1, kCifPresent, "1");
  join.AddJoinCondition(kCifJoinOr, CifString("A"), CifString("X"), kCifJoinEqual, &v);
  join.AddJoinCondition(kCifJoinAnd, CifString("A"), CifString("X"), kCifJoinLess, CifString("B"), CifString("Y"));
  CifJoin copy;
  copy.Copy(join);
  // Emptying the source first makes the checks below meaningful: a copy that shared the compare
  // value or the second names would be left pointing at deleted objects.
  join.DeleteElement();
  EXPECT_EQ(join._conditions._count, 0u);
  ASSERT_EQ(copy._conditions._count, 2u);
  // The join stores names in lower case as they are added, so "A" and "X" come back as "a" and
  // "x", also for the second item of a condition.
  EXPECT_EQ(Text(copy._selectionCategories._data[0]), "a");
  EXPECT_EQ(Text(copy._joinTables._data[0]), "a");
  EXPECT_EQ(Text(copy._conditions._data[0].compareValue->_valueText), "1");
  // The linkage of a first condition has no effect on the tree, yet the copy keeps it.
  EXPECT_EQ(copy._conditions._data[0].linkage, kCifJoinOr);
  EXPECT_EQ(Text(*copy._conditions._data[1].secondCategory), "b");
  EXPECT_EQ(Text(*copy._conditions._data[1].secondItem), "y");
}

TEST(CifJoin, KeyRowsOfADictionary) {
  Road road(Fixture("dict_mini.dic"), "");
  CifDataBlock& d = road.Dictionary();
  CifItemValue cell(0, CifString("CELL"));
  // Turns off case for this value, so that "CELL" finds the key rows of the category cell.
  cell.case_sensitive = 0;
  // Asks for category_key.name where category_key.id equals the value. As in the joins above, the
  // selected column comes first and the column used by the condition follows it.
  std::unique_ptr<CifCategory> keys(d.GetItemAttribute(&cell, CifString("id"), CifString("category_key"), CifString("name")));
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(Keywords(*keys), (Strings{"_category_key.name", "_category_key.id"}));
  EXPECT_EQ(Values(*keys, 0), Strings{"_cell.entry_id"});
  std::unique_ptr<ReVarCifArray<CifString>> list(d.BuildCategoryKeys(CifString("cell")));
  ASSERT_NE(list, nullptr);
  // The keys come back as item parts, "entry_id" for "_cell.entry_id", and datablock_id is added
  // after the one key that the dictionary lists.
  EXPECT_EQ(Lines(*list), (Strings{"entry_id", "datablock_id"}));
}
