// Join queries: conditions, condition trees, the Cartesian product of the
// join tables and the row filter, and the one-table look-up that the
// dictionary uses for its keys.

#include "cif/CifJoin.h"

#include <memory>

#include "cif/CifCategory.h"
#include "cif/CifChecksInternal.h"
#include "cif/CifDataBlock.h"

using namespace cifcheck;

namespace {
// Join names are stored in lower case because IsJoinTable compares them exactly. Working on a
// clone leaves the caller's string as it was.
CifString Lower(const CifString& s) {
  CifString out = s.Clone();
  out.ToLower();
  return out;
}

template <class T>
void Clear(ReVarCifArray<T>& a) {
  a.DeleteAt(0, a._count);
}
}  // namespace

// ---- conditions ----

CifJoinCondition::CifJoinCondition()
    : linkage(kCifJoinAnd),
      firstIndex(nullptr),
      operatorCode(0),
      secondCategory(nullptr),
      secondItem(nullptr),
      secondIndex(nullptr),
      compareValue(nullptr) {}

// The default constructor runs first to null the pointers, which Copy deletes before it fills
// them.
CifJoinCondition::CifJoinCondition(const CifJoinCondition& source) : CifJoinCondition() { Copy(source); }

CifJoinCondition::~CifJoinCondition() { DeleteElement(); }

// Every object held by pointer is duplicated, so each condition deletes only its own. A null
// pointer in the source stays null.
CifJoinCondition& CifJoinCondition::Copy(const CifJoinCondition& source) {
  if (this == &source) return *this;
  DeleteElement();
  linkage = source.linkage;
  firstCategory = source.firstCategory.Clone();
  firstItem = source.firstItem.Clone();
  if (source.firstIndex) firstIndex = new CifCategoryIndex(*source.firstIndex);
  operatorCode = source.operatorCode;
  if (source.secondCategory) secondCategory = new CifString(source.secondCategory->Clone());
  if (source.secondItem) secondItem = new CifString(source.secondItem->Clone());
  if (source.secondIndex) secondIndex = new CifCategoryIndex(*source.secondIndex);
  if (source.compareValue) compareValue = new CifItemValue(*source.compareValue);
  return *this;
}

void CifJoinCondition::DeleteElement() {
  delete firstIndex;
  delete secondCategory;
  delete secondItem;
  delete secondIndex;
  delete compareValue;
  // Nulled because the destructor and Copy may both call this on the same condition, and a second
  // delete must find nothing.
  firstIndex = secondIndex = nullptr;
  secondCategory = secondItem = nullptr;
  compareValue = nullptr;
  firstCategory = "";
  firstItem = "";
  linkage = kCifJoinAnd;
  operatorCode = 0;
}

// Returns 1 when the condition holds and 0 otherwise; a missing left value or an operator of 0 or
// less fails. The tests go from those that need only the left value to those that need both.
int CifJoinCondition::CondCompare(CifItemValue* left, CifItemValue* right, int caseSensitive) {
  if (!left) return 0;
  const int op = operatorCode;
  if (op <= 0) return 0;
  // These operators look at the left status alone, so they are settled before a missing right
  // value can fail the condition.
  switch (op) {
    case kCifJoinIsNull: return left->_status == kCifNull;
    case kCifJoinIsNotNull: return left->_status != kCifNull;
    case kCifJoinIsAppropriate: return left->_status != kCifNotAppropriate;
    case kCifJoinIsNotAppropriate: return left->_status == kCifNotAppropriate;
    // The statuses below 3 are present, null and not appropriate; failed checks such as 1001 or
    // 10005 count as not valid.
    case kCifJoinIsValid: return left->_status < 3;
    case kCifJoinIsNotValid: return left->_status >= 3;
    default: break;
  }
  if (op > kCifJoinIsNotValid) return 1;
  // Values of different data types fail every comparison, kCifJoinNotEqual included.
  if (!right || left->_dataType != right->_dataType) return 0;
  auto absent = [](const CifItemValue* v) { return v->_status == kCifNull || v->_status == kCifNotAppropriate; };
  // An absent value has no text to compare, so only its status counts. Null equals null, null
  // differs from not appropriate, and an ordering or pattern test with an absent side fails.
  if (absent(left) || absent(right)) {
    if (op == kCifJoinEqual) return left->_status == right->_status;
    if (op == kCifJoinNotEqual) return left->_status != right->_status;
    return 0;
  }
  if (op == kCifJoinLike || op == kCifJoinNotLike) {
    if (left->_dataType != kCifText) return 0;
    // The right text is the pattern, with '%' as its wildcard. The caseSensitive argument plays no
    // part here.
    int m = Match(left->_valueText, right->_valueText, '%');
    return op == kCifJoinLike ? (m != 0) : (m == 0);
  }
  int c = caseSensitive ? Compare(left->_valueText, right->_valueText) : CompareNoCase(left->_valueText, right->_valueText);
  switch (op) {
    case kCifJoinEqual: return c == 0;
    case kCifJoinNotEqual: return c != 0;
    case kCifJoinLessOrEqual: return c <= 0;
    case kCifJoinGreaterOrEqual: return c >= 0;
    case kCifJoinLess: return c < 0;
    case kCifJoinGreater: return c > 0;
    default: return 0;
  }
}

// ---- trees ----

CifTree::~CifTree() {
  // Each node owns its two subtrees, so deleting the root frees the whole tree; parent is only a
  // link back and is not deleted.
  delete left;
  delete right;
}

// An inner node combines the results of its two subtrees, and there nodeValue is the linkage. A
// leaf tests one condition, and there nodeValue is an index into the conditions of the join. Both
// sides are evaluated before they are combined.
int CifTree::ConditionTravserval(CifCategory* category, int row, CifJoin* join) {
  int l = left ? left->ConditionTravserval(category, row, join) : 0;
  int r = right ? right->ConditionTravserval(category, row, join) : 0;
  if (left && right) return nodeValue == kCifJoinAnd ? (l && r) : (l || r);
  // The tree holds indexes, not conditions, so it fits only the join it was built from, with its
  // conditions unchanged. An index out of range makes the leaf fail.
  if (!category || !join || nodeValue < 0 || static_cast<unsigned int>(nodeValue) >= join->_conditions._count) return 0;
  return category->JoinComparsion(row, &join->_joinTables, &join->_conditions._data[nodeValue]);
}

// ---- joins ----

CifJoin& CifJoin::Copy(const CifJoin& source) {
  // Copying onto itself would empty the lists before they are read.
  if (this == &source) return *this;
  DeleteElement();
  for (unsigned int i = 0; i < source._selectionCategories._count; ++i)
    _selectionCategories.Append(source._selectionCategories._data[i]);
  for (unsigned int i = 0; i < source._selectionItems._count; ++i) _selectionItems.Append(source._selectionItems._data[i]);
  for (unsigned int i = 0; i < source._categoryIndexes._count; ++i)
    _categoryIndexes.Append(source._categoryIndexes._data[i]);
  for (unsigned int i = 0; i < source._joinTables._count; ++i) _joinTables.Append(source._joinTables._data[i]);
  for (unsigned int i = 0; i < source._conditions._count; ++i) _conditions.Append(source._conditions._data[i]);
  return *this;
}

void CifJoin::DeleteElement() {
  Clear(_selectionCategories);
  Clear(_selectionItems);
  Clear(_categoryIndexes);
  Clear(_joinTables);
  Clear(_conditions);
}

// The two lists run in parallel: entry k of one belongs to entry k of the other, and Included
// reads them as pairs.
void CifJoin::AddSelection(CifString category, CifString item) {
  _selectionCategories.Append(Lower(category));
  _selectionItems.Append(Lower(item));
}

void CifJoin::AddJoinTable(CifString category) { _joinTables.Append(Lower(category)); }

// The value is copied, so the caller keeps its own. A null value leaves the condition without a
// right operand, and comparisons such as kCifJoinEqual then hold for no row.
void CifJoin::AddJoinCondition(int linkage, CifString category, CifString item, int operatorCode,
                               const CifItemValue* value) {
  CifJoinCondition c;
  c.linkage = linkage;
  c.firstCategory = Lower(category);
  c.firstItem = Lower(item);
  c.operatorCode = operatorCode;
  if (value) c.compareValue = new CifItemValue(*value);
  _conditions.Append(c);
}

// Compares two items of the joined rows. Both categories must also be added as join tables, or
// JoinComparsion fails the condition.
void CifJoin::AddJoinCondition(int linkage, CifString category, CifString item, int operatorCode,
                               CifString secondCategory, CifString secondItem) {
  CifJoinCondition c;
  c.linkage = linkage;
  c.firstCategory = Lower(category);
  c.firstItem = Lower(item);
  c.operatorCode = operatorCode;
  c.secondCategory = new CifString(Lower(secondCategory));
  c.secondItem = new CifString(Lower(secondItem));
  _conditions.Append(c);
}

int CifJoin::DeleteJoinCondition(int index) {
  // Later conditions move down by one after a deletion, so indexes held by a caller, or by a tree
  // already built, no longer fit.
  if (index < 0 || static_cast<unsigned int>(index) >= _conditions._count) return kCifNoCondition;
  _conditions.DeleteAt(static_cast<unsigned int>(index), 1);
  return 1;
}

// Builds the tree so that AND binds tighter than OR, and hands it to the caller, who must delete
// it. Conditions 0 AND 1 OR 2 AND 3 become (0 AND 1) OR (2 AND 3). The position gives the first
// condition to use and returns the last one used. The result is null when there is no condition at
// that position.
CifTree* CifJoin::BuildConditionTree(int* position) const {
  const int n = static_cast<int>(_conditions._count);
  int p = position ? *position : 0;
  if (p < 0 || p >= n) return nullptr;
  CifTree* tree = new CifTree;
  // The linkage of the first condition is not used, since nothing stands before it to link to.
  tree->nodeValue = p;
  int i = p + 1;
  while (i < n) {
    CifTree* node = new CifTree;
    node->nodeValue = _conditions._data[i].linkage;
    node->left = tree;
    tree->parent = node;
    // With AND, or at the last condition, the right side is a single leaf and the tree so far
    // becomes the left side.
    if (_conditions._data[i].linkage == kCifJoinAnd || i == n - 1) {
      node->right = new CifTree;
      node->right->nodeValue = i;
    } else {
      int inner = i;
      // After an OR, the recursive call takes all remaining conditions as the right side. In the
      // example it starts at 2 and sets inner to 3, so the loop ends after the increment below.
      node->right = BuildConditionTree(&inner);
      i = inner;
    }
    node->right->parent = node;
    tree = node;
    ++i;
  }
  if (position) *position = i - 1;
  return tree;
}

// ---- operands and rows of a result category ----

namespace {

// The item of a result category that an operand names (left operands ignore
// case throughout; right operands only in the category of the result).
int OperandItem(const CifCategory& result, const CifString& category, const CifString& item, bool left) {
  // Columns made by JoinTable are named "_category.item", while a category that is filtered
  // directly may use the bare item name. Item "id" of "atom" thus matches "_atom.id" in any
  // result, but "id" only when the result itself is "atom". The first match wins, and -1 means
  // none.
  CifString dotted("_", 1);
  dotted += category;
  dotted += ".";
  dotted += item;
  bool sameCategory = CompareNoCase(category, result._categoryName) == 0;
  for (unsigned int k = 0; k < result._items._count; ++k) {
    const CifString& keyword = result._items._data[k]._keyword;
    if (sameCategory && (left ? CompareNoCase(item, keyword) : Compare(item, keyword)) == 0) return static_cast<int>(k);
    if (left ? CompareNoCase(keyword, dotted) == 0 : Compare(keyword, dotted) == 0) return static_cast<int>(k);
  }
  return -1;
}

// The comparison is exact; it relies on AddJoinTable and AddJoinCondition both storing lower case.
bool IsJoinTable(const ReVarCifArray<CifString>* tables, const CifString& name) {
  for (unsigned int k = 0; k < tables->_count; ++k)
    if (Compare(tables->_data[k], name) == 0) return true;
  return false;
}

// Values of the rows to keep, one flag per row (rows past the shortest column
// reach the range check of the arrays, as every row access of a join does).
std::vector<char> RowsHolding(CifCategory& c, CifTree* tree, CifJoin* join) {
  int rows = c.CountRows();
  std::vector<char> keep(static_cast<std::size_t>(rows), 1);
  if (tree)
    for (int r = 0; r < rows; ++r) keep[r] = tree->ConditionTravserval(&c, r, join) ? 1 : 0;
  return keep;
}

}  // namespace

// Tests one condition on one row of this category. The condition fails when its category is not
// among the join tables or its item is not found here.
int CifCategory::JoinComparsion(int row, ReVarCifArray<CifString>* tables, CifJoinCondition* condition) {
  if (!tables || tables->_count == 0 || !condition) return 0;
  if (!IsJoinTable(tables, condition->firstCategory)) return 0;
  int leftItem = OperandItem(*this, condition->firstCategory, condition->firstItem, true);
  if (leftItem < 0) return 0;
  CifDataItem& l = _items._data[leftItem];
  // The case flag of the left item rules the comparison, whatever the right item's flag says.
  int flag = l._case;
  CifItemValue* leftValue = &l._itemValues[static_cast<unsigned int>(row)];
  // Operators above kCifJoinNotLike need no right item, so compareValue may be null for them. When
  // a condition has both a value and a second item, the value is used.
  if (condition->operatorCode > kCifJoinNotLike || condition->compareValue)
    return condition->CondCompare(leftValue, condition->compareValue, flag);
  if (!condition->secondCategory || !condition->secondItem || !IsJoinTable(tables, *condition->secondCategory)) return 0;
  int rightItem = OperandItem(*this, *condition->secondCategory, *condition->secondItem, false);
  if (rightItem < 0) return 0;
  CifItemValue* rightValue = &_items._data[rightItem]._itemValues[static_cast<unsigned int>(row)];
  return condition->CondCompare(leftValue, rightValue, flag);
}

// Removes the rows of this category for which the conditions do not hold.
void CifCategory::JoinConditionCalculation(CifJoin* join) {
  if (!join) return;
  int position = 0;
  std::unique_ptr<CifTree> tree(join->BuildConditionTree(&position));
  if (!tree) return;  // no conditions: every row stays
  if (ColumnsEqual(*this)) {
    // A row's verdict depends on its own values only, and equal columns move
    // alike, so all rows are judged first and the failing ones removed at once.
    std::vector<char> keep = RowsHolding(*this, tree.get(), join);
    std::vector<char> removed(keep.size());
    bool any = false;
    for (std::size_t r = 0; r < keep.size(); ++r) any |= (removed[r] = !keep[r]) != 0;
    // The same flags are applied to every column, which keeps the values of a row together.
    if (any)
      for (unsigned int k = 0; k < _items._count; ++k) CompactColumn(_items._data[k]._itemValues, removed);
    return;
  }
  // With columns of unequal length, deleting a row moves up values only in the columns that reach
  // it, which can change how later rows are made up. Rows are therefore judged one at a time on
  // the current state.
  int row = 0;
  while (row < CountRows()) {
    if (tree->ConditionTravserval(this, row, join)) {
      ++row;
      continue;
    }
    // The row index is not advanced after a deletion, because the next row has moved to the same
    // index.
    for (unsigned int k = 0; k < _items._count; ++k)
      if (row < RowCount(_items._data[k])) _items._data[k].DeleteItemValue(row);
  }
}

namespace {
// The n-th row, counting back from the last, for which the conditions hold; -1 when none.
int NthRowFromEnd(CifCategory& c, CifJoin* join, int n) {
  // The count starts at 1: with five rows and no conditions, n = 2 gives row 3. An n of 0 or less
  // finds no row.
  int position = 0;
  std::unique_ptr<CifTree> tree(join ? join->BuildConditionTree(&position) : nullptr);
  if (c._items._count == 0) return -1;
  int rows = c.CountRows();
  int seen = 0;
  for (int r = rows - 1; r >= 0; --r) {
    if (tree && !tree->ConditionTravserval(&c, r, join)) continue;
    if (++seen == n) return r;
  }
  return -1;
}
}  // namespace

// Looks for the n-th matching row from the end and hands out a pointer to the value in place,
// which stays owned by the category. The name must be one of this category's items. When no row
// matches, *row becomes -1 and *value is left untouched.
int CifCategory::GetItemValue(CifItemValue** value, CifString name, CifJoin* join, int n, int* row) {
  int r = NthRowFromEnd(*this, join, n);
  if (row) *row = r;
  if (r < 0) return kCifNoRow;
  int item = GetIndex(name._text);
  CifItemValue& v = _items[static_cast<unsigned int>(item)]._itemValues[static_cast<unsigned int>(r)];
  CifItemValue* out = nullptr;
  int status = v.GetItemValue(&out);
  if (value) *value = out;
  return status;
}

int CifCategory::GetItemValue(CifString** text, CifString name, CifJoin* join, int n, int* row) {
  int r = NthRowFromEnd(*this, join, n);
  if (row) *row = r;
  if (r < 0) return kCifNoRow;
  int item = GetIndex(name._text);
  CifItemValue& v = _items[static_cast<unsigned int>(item)]._itemValues[static_cast<unsigned int>(r)];
  CifString* out = nullptr;
  // Element 0 is asked for, so a structured value gives the text of its first element.
  int status = v.GetItemValue(&out, 0);
  if (text) *text = out;
  return status;
}

// ---- joins on a data block ----

namespace {
bool Names(const CifString& category, const CifString& item, const CifCategory& source, const CifDataItem& x) {
  return CompareNoCase(category, source._categoryName) == 0 && CompareNoCase(item, x._keyword) == 0;
}

// Decides whether a source item becomes a column of the result. Without any selection every item
// does.
bool Included(const CifJoin& join, const CifCategory& source, const CifDataItem& x) {
  if (join._selectionCategories._count == 0 || join._selectionItems._count == 0) return true;
  unsigned int pairs = join._selectionCategories._count < join._selectionItems._count ? join._selectionCategories._count
                                                                                      : join._selectionItems._count;
  for (unsigned int k = 0; k < pairs; ++k)
    if (Names(join._selectionCategories._data[k], join._selectionItems._data[k], source, x)) return true;
  // Items used in a condition are kept even when not selected, because the filter runs on the
  // result and finds its operands there.
  for (unsigned int k = 0; k < join._conditions._count; ++k) {
    const CifJoinCondition& c = join._conditions._data[k];
    if (Names(c.firstCategory, c.firstItem, source, x)) return true;
    if (c.secondCategory && c.secondItem && Names(*c.secondCategory, *c.secondItem, source, x)) return true;
  }
  return false;
}
}  // namespace

// Builds the Cartesian product of the join tables, one table at a time, without applying the
// conditions. The caller owns the result, which is null when no table is given or one is not
// found.
CifCategory* CifDataBlock::JoinTable(CifJoin* join) {
  if (!join || join->_joinTables._count == 0) return nullptr;
  std::unique_ptr<CifCategory> result;
  for (unsigned int t = 0; t < join->_joinTables._count; ++t) {
    int ci = GetIndex(join->_joinTables._data[t]._text);
    if (ci < 0) return nullptr;
    CifCategory& source = _categories._data[ci];
    if (!result) {
      result.reset(new CifCategory);
      result->_categoryName = source._categoryName.Clone();
    } else {
      // The name grows with each table: "a" and "b" give "a.b".
      result->_categoryName += ".";
      result->_categoryName += source._categoryName;
    }
    unsigned int earlier = result->_items._count;
    // The number of rows built so far. While there are no columns yet it is 1, so the first
    // table's rows are taken once each.
    int p = earlier > 0 ? result->CountRows() : 1;
    std::vector<int> from;  // source item of each item of this table
    for (unsigned int k = 0; k < source._items._count; ++k) {
      const CifDataItem& x = source._items._data[k];
      if (!Included(*join, source, x)) continue;
      CifDataItem item;
      CifString keyword("_", 1);
      keyword += source._categoryName;
      keyword += ".";
      keyword += x._keyword;
      item._keyword = keyword;
      item._dataType = x._dataType;
      item._case = x._case;
      result->_items.Append(item);
    }
    // Reached when neither this table nor an earlier one gave a column, so there is nothing to
    // fill yet.
    if (result->_items._count == 0) continue;
    // Finds the source column of each new result column by rebuilding the qualified name. Entry k
    // - earlier of from belongs to result column k.
    for (unsigned int k = earlier; k < result->_items._count; ++k) {
      int found = -1;
      for (unsigned int s = 0; s < source._items._count && found < 0; ++s) {
        CifString name("_", 1);
        name += source._categoryName;
        name += ".";
        name += source._items._data[s]._keyword;
        if (CompareNoCase(result->_items._data[k]._keyword, name) == 0) found = static_cast<int>(s);
      }
      from.push_back(found);
    }
    int s = source.CountRows();
    for (unsigned int k = 0; k < result->_items._count; ++k) {
      CifDataItem& item = result->_items._data[k];
      // Earlier columns repeat as a block and new ones repeat each value, so every pair of rows
      // appears once. With rows a1, a2 and then b1, b2, b3, the old column becomes a1 a2 a1 a2 a1
      // a2 and the new one b1 b1 b2 b2 b3 b3.
      if (k < earlier) {
        // Starts at 1 because the values already there are the first copy. This also runs when the
        // new table adds no column, so its row count still multiplies the result.
        for (int r = 1; r < s; ++r)
          for (int q = 0; q < p; ++q) item._itemValues.Append(item._itemValues[static_cast<unsigned int>(q)]);
      } else {
        if (from[k - earlier] < 0) continue;
        CifDataItem& src = source._items._data[from[k - earlier]];
        item._itemValues.Reserve(static_cast<unsigned int>(s * p));
        for (int r = 0; r < s; ++r)
          for (int q = 0; q < p; ++q) item._itemValues.Append(src._itemValues[static_cast<unsigned int>(r)]);
      }
    }
  }
  return result.release();
}

// The product is built in full before it is filtered, so for a moment it holds as many rows as the
// tables' row counts multiplied. The caller owns the result.
CifCategory* CifDataBlock::Join(CifJoin* join) {
  CifCategory* result = JoinTable(join);
  if (result) result->JoinConditionCalculation(join);
  return result;
}

// Returns the rows of one category whose matchedItem equals the value, as a new category the
// caller must delete. It holds the selected item and also the matched one, since condition items
// are kept. The value must have the data type of the matched item, or no row is left.
CifCategory* CifDataBlock::GetItemAttribute(const CifItemValue* value, CifString matchedItem, CifString category,
                                            CifString selectedItem) {
  CifJoin join;
  join.AddSelection(category, selectedItem);
  join.AddJoinTable(category);
  join.AddJoinCondition(kCifJoinAnd, category, matchedItem, kCifJoinEqual, value);
  return Join(&join);
}
