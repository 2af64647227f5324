#pragma once
// Join queries over the categories of one data block: the items to keep, the
// categories to combine (join tables) and conditions linked by AND and OR.
// CifDataBlock::JoinTable builds the Cartesian product of the join tables'
// rows as a new category, CifCategory::JoinConditionCalculation deletes the
// rows that fail the conditions, CifDataBlock::Join does both.

#include "cif/CifArray.h"
#include "cif/CifItemValue.h"
#include "cif/CifNameAttribute.h"
#include "cif/CifString.h"

class CifCategory;
class CifJoin;

// Linkage of a condition to the ones before it.
enum : int { kCifJoinAnd = 1, kCifJoinOr = 2 };

// Operator codes of a condition.
enum : int {
  kCifJoinEqual = 1,
  kCifJoinLessOrEqual = 2,
  kCifJoinGreaterOrEqual = 3,
  kCifJoinLess = 4,
  kCifJoinGreater = 5,
  kCifJoinNotEqual = 6,
  kCifJoinLike = 7,
  kCifJoinNotLike = 8,
  kCifJoinIsNull = 9,
  kCifJoinIsNotNull = 10,
  kCifJoinIsAppropriate = 11,
  kCifJoinIsNotAppropriate = 12,
  kCifJoinIsValid = 13,
  kCifJoinIsNotValid = 14,
};

// Result of DeleteJoinCondition for a bad index.
enum : int { kCifNoCondition = 10056 };

class CifJoinCondition {
 public:
  int linkage;                      // 1 AND, any other value OR
  CifString firstCategory;          // left operand, lower case
  CifString firstItem;
  CifCategoryIndex* firstIndex;     // carried along, never used
  int operatorCode;
  CifString* secondCategory;        // right operand when it is an item
  CifString* secondItem;
  CifCategoryIndex* secondIndex;    // carried along, never used
  CifItemValue* compareValue;       // right operand when it is a constant

  CifJoinCondition();
  CifJoinCondition(const CifJoinCondition& source);
  ~CifJoinCondition();
  CifJoinCondition& operator=(const CifJoinCondition& source) { return Copy(source); }
  CifJoinCondition& Copy(const CifJoinCondition& source);
  void DeleteElement();

  // 1 when the condition holds for the left value (and the right one), else 0.
  int CondCompare(CifItemValue* left, CifItemValue* right, int caseSensitive);
  void Print() const;
};
CIF_RELOCATABLE(CifJoinCondition);

// A node of a condition tree: a leaf holds a condition index, an operator
// node a linkage and both children. Deleting a node deletes its subtrees.
class CifTree {
 public:
  int nodeValue;
  CifTree* left;
  CifTree* right;
  CifTree* parent;  // not owned

  CifTree() : nodeValue(-1), left(nullptr), right(nullptr), parent(nullptr) {}
  ~CifTree();
  CifTree(const CifTree&) = delete;
  CifTree& operator=(const CifTree&) = delete;

  int ConditionTravserval(CifCategory* category, int row, CifJoin* join);
  void Print();
};

class CifJoin {
 public:
  ReVarCifArray<CifString> _selectionCategories;
  ReVarCifArray<CifString> _selectionItems;
  ReVarCifArray<CifCategoryIndex> _categoryIndexes;  // carried along, never filled
  ReVarCifArray<CifString> _joinTables;
  ReVarCifArray<CifJoinCondition> _conditions;

  CifJoin() {}
  CifJoin(const CifJoin&) = delete;
  CifJoin& operator=(const CifJoin&) = delete;

  CifJoin& Copy(const CifJoin& source);
  void DeleteElement();

  void AddSelection(CifString category, CifString item);
  void AddJoinTable(CifString category);
  void AddJoinCondition(int linkage, CifString category, CifString item, int operatorCode, const CifItemValue* value);
  void AddJoinCondition(int linkage, CifString category, CifString item, int operatorCode, CifString secondCategory,
                        CifString secondItem);
  int DeleteJoinCondition(int index);
  // A new tree over the conditions from *position to the last, or null;
  // *position receives the index of the last condition used.
  CifTree* BuildConditionTree(int* position) const;
  void Print();
};
