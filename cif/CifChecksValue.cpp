// Value checks of a data block against a dictionary block: the construct
// (regular expression) of the value's type, its enumeration and its range,
// and the block-wide pass that runs after reading.

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "cif/CifChecksInternal.h"
#include "cif/CifNumber.h"

using namespace cifcheck;

namespace cifcheck {

namespace {
// The number of a value for the range check.
double NumberOf(const CifItemValue& value) {
  // The stored number is used only for a plain value marked present. With another status the
  // number is read from the text again.
  if (value._status == kCifPresent && !value.IsStructured()) {
    if (value._dataType == kCifReal) return value._value.realVal;
    if (value._dataType == kCifInteger) return static_cast<double>(value._value.intVal);
  }
  if (value._dataType == kCifInteger) return static_cast<double>(CifAtoi(value._valueText._text));
  return CifAtof(value._valueText._text);
}

// A carriage return is not among the blanks, so EqualWithoutBlanks treats it as an ordinary
// character.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The construct check of one value (both index checks done by the caller).
int ConstructCheck(CifDataBlock& block, CifDataBlock& dictionary, CifItemValue* value, CifDataItem& item, int line) {
  int n = item._constructIndex;
  // An item without a usable construct is reported, yet the value passes, since there is nothing
  // to match it against.
  if (n < 0 || static_cast<unsigned int>(n) >= dictionary._constructs._count) {
    CifString m("item_type.code  for item '");
    m += item._name;
    if (item._alias) {
      m += "' aliasname '";
      m += item._alias->aliasName;
    }
    m += "' is not recognized";
    block.ErrorMessage(1, line, m._text);
    return 1;
  }
  int code = 0;
  bool compileFailed = false;
  if (MatchConstruct(dictionary, n, value->_valueText, &code, &compileFailed)) return 1;
  // The message goes to the dictionary, which holds the expression. The result is still 0, so
  // VerifyWithPlan marks the value as a bad construct.
  if (compileFailed) {
    CifString m("Regular expression compilation error '' category item_type_list row ");
    m += n;
    dictionary.ErrorMessage(1, line, m._text);
    return 0;
  }
  const CifString& text = value->_valueText;
  CifString m("Value '");
  m += text;
  m += "' of item '";
  m += item._name;
  m += "' does not match regular expression ";
  m += dictionary._constructs._data[n];
  m += " ";
  m += code;
  m += " '";
  // The code serves as a position in the text. It may be negative or lie at the end, and then the
  // quotes stay empty.
  if (code >= 0 && static_cast<unsigned int>(code) < text._length) m += text._text[code];
  m += "'";
  block.ErrorMessage(1, line, m._text);
  return 0;
}
// Equal when the texts agree once blanks (space, tab, line feed) are left out
// of both: the dictionary's values stay as written.
bool EqualWithoutBlanks(const CifString& a, const CifString& b, bool caseSensitive) {
  // Each side has its own position, as blanks may stand in different places. "A B" and "ab " agree
  // without regard to case: A meets a, the blank is skipped, B meets b, the trailing blank is
  // skipped and both end together.
  unsigned int i = 0, j = 0;
  for (;;) {
    while (i < a._length && IsBlank(a._text[i])) ++i;
    while (j < b._length && IsBlank(b._text[j])) ++j;
    if (i == a._length || j == b._length) return i == a._length && j == b._length;
    // tolower needs a value in the range of unsigned char; a plain char could be negative.
    unsigned char x = static_cast<unsigned char>(a._text[i++]), y = static_cast<unsigned char>(b._text[j++]);
    if (x != y && (caseSensitive || std::tolower(x) != std::tolower(y))) return false;
  }
}

// The rows are row numbers of the item_enumeration table. No rows, or no such table, means the
// item has no list and the value passes. If rows exist but hold no counting value, nothing can
// match and the value is refused.
int EnumerationCheck(CifDataBlock& block, CifDataBlock& dictionary, const std::vector<int>& rows,
                     const CifItemValue* value, CifDataItem& item, int line) {
  if (rows.empty()) return 1;
  CifCategory* c = CategoryNamed(dictionary, "item_enumeration");
  int valueItem = c ? FindItem(*c, "value") : -1;
  if (valueItem < 0) return 1;
  const CifString& s = value->_valueText;
  const CifDataItem& values = c->_items._data[valueItem];
  for (int r : rows) {
    const CifItemValue* v = Cell(values, r);
    if (!Counts(v)) continue;
    if (EqualWithoutBlanks(v->_valueText, s, item._case)) return 1;
  }
  CifString m("Value '");
  m += value->_valueText;
  m += "' of item '";
  m += item._name;
  m += "' is not in enumeration list";
  block.ErrorMessage(1, line, m._text);
  return 0;
}

// One accepting row is enough. Bounds are exclusive, and a row with equal bounds admits just that
// number. Rows (0, 10) and (0, 0) together admit 0: the first fails because 0 > 0 is false, the
// second because of lo == hi succeeds.
int RangeCheck(CifDataBlock& block, CifDataBlock& dictionary, const std::vector<int>& rows, double x,
               CifDataItem& item, int line) {
  if (rows.empty()) return 1;
  CifCategory* c = CategoryNamed(dictionary, "item_range");
  int maxItem = c ? FindItem(*c, "maximum") : -1;
  int minItem = c ? FindItem(*c, "minimum") : -1;
  if (maxItem < 0 || minItem < 0) return 1;
  const CifDataItem& maxColumn = c->_items._data[maxItem];
  const CifDataItem& minColumn = c->_items._data[minItem];
  for (int r : rows) {
    const CifItemValue* maxCell = Cell(maxColumn, r);
    const CifItemValue* minCell = Cell(minColumn, r);
    bool hasMax = Counts(maxCell), hasMin = Counts(minCell);
    double hi = hasMax ? CifAtof(maxCell->_valueText._text) : 1999999999.0;
    double lo = hasMin ? CifAtof(minCell->_valueText._text) : -1999999999.0;
    bool accepts = false;
    if (hasMax && hasMin && lo == hi)
      accepts = x == hi;
    else if (hasMax)
      accepts = x < hi && (!hasMin || x > lo);
    else if (hasMin)
      accepts = x > lo;
    if (accepts) return 1;
  }
  CifString m("Value '");
  m += x;
  m += "' of item '";
  m += item._name;
  m += "' is out of item range";
  block.ErrorMessage(1, line, m._text);
  return 0;
}
}  // namespace

// Finds the dictionary rows once, so that many values of an item can be checked without a new
// search. Text items get enumeration rows, other types range rows. The plan holds row numbers and
// must be made again if those tables change.
ValuePlan PlanFor(CifDataBlock& dictionary, CifDataItem& item) {
  ValuePlan plan;
  plan.rows = item._dataType == kCifText ? EnumerationRows(dictionary, item._name) : RangeRows(dictionary, item._name);
  return plan;
}

// Checks the construct first, then the parents, then the enumeration or range, and stops at the
// first failure. The caller must pass valid category and item numbers, since they are used here
// without a test.
int VerifyWithPlan(CifDataBlock& block, CifDataBlock* dictionary, const ValuePlan& plan, CifItemValue* value,
                   int category, int itemIndex, int line) {
  if (!value || value->_status == kCifNull || value->_status == kCifNotAppropriate) return 1;
  if (!dictionary) return 1;
  CifDataItem& item = block._categories._data[category]._items._data[itemIndex];
  if (value->IsStructured()) {
    // The item's construct describes one element of a matrix, not the whole.
    if (!value->_value.arrayVal || !(line == -1 || &block != dictionary)) return 1;
    ReVarCifArray<CifItemValue>& elements = *value->_value.arrayVal;
    for (unsigned int e = 0; e < elements._count; ++e) {
      if (elements._data[e]._status != kCifPresent || ConstructCheck(block, *dictionary, &elements._data[e], item, line))
        continue;
      elements._data[e].construct_valid = 0;
      elements._data[e]._status = kCifBadConstruct;
      // The first bad element marks the whole matrix as well, and the elements after it are not
      // looked at.
      value->construct_valid = 0;
      value->_status = kCifBadConstruct;
      return 0;
    }
    return 1;
  }
  if (line == -1 || &block != dictionary) {
    int r = ConstructCheck(block, *dictionary, value, item, line);
    if (r == 0) {
      value->construct_valid = 0;
      value->_status = kCifBadConstruct;
      return 0;
    }
    // The parents are searched only when no line is given.
    if (line == -1) r = block.ItemValueInParents(value, category, itemIndex);
    // A parent code is returned without changing the status of the value. Even kCifParentMissing
    // ends the check here, before the enumeration or range.
    if (r != 1) return r;
  }
  if (item._dataType == kCifText) {
    if (!EnumerationCheck(block, *dictionary, plan.rows, value, item, line)) {
      value->_status = kCifNotInEnumeration;
      value->range_valid = 0;
      return 0;
    }
  } else if (!RangeCheck(block, *dictionary, plan.rows, NumberOf(*value), item, line)) {
    value->_status = kCifOutOfRange;
    value->range_valid = 0;
    return 0;
  }
  return 1;
}

}  // namespace cifcheck

// ---- members ----

int CifDataBlock::VerifyItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int line) {
  if (!value || value->_status == kCifNull || value->_status == kCifNotAppropriate) return 1;
  if (!ValidCategory(*this, category)) return kCifNoCategory;
  if (!ValidItem(*this, category, item)) return kCifNoItem;
  if (!dictionary) return 1;
  // The numbers have to be tested before this point, as PlanFor reads the item. The plan serves
  // this one value only.
  ValuePlan plan = PlanFor(*dictionary, _categories._data[category]._items._data[item]);
  return VerifyWithPlan(*this, dictionary, plan, value, category, item, line);
}

// Runs the construct check alone and leaves the status of the value unchanged. It gives 1 when
// there is no dictionary or value to check.
int CifDataBlock::ItemValueConstructCheck(CifDataBlock* dictionary, CifItemValue* value, int category, int item,
                                          int line) {
  if (!ValidCategory(*this, category)) return kCifNoCategory;
  if (!ValidItem(*this, category, item)) return kCifNoItem;
  if (!dictionary || !value) return 1;
  return ConstructCheck(*this, *dictionary, value, _categories._data[category]._items._data[item], line);
}

namespace {
// Rows of a table that name the item exactly or one of the given parents.
std::vector<int> RowsNaming(CifDataBlock& dictionary, const char* table, const CifString& itemName,
                            ReVarCifArray<CifString>* parentNames) {
  std::vector<int> rows;
  CifCategory* c = CategoryNamed(dictionary, table);
  if (!c) return rows;
  int name = FindItem(*c, "name");
  if (name < 0) return rows;
  const CifDataItem& names = c->_items._data[name];
  for (int r = 0; r < RowCount(names); ++r) {
    const CifItemValue* v = Cell(names, r);
    if (!Counts(v)) continue;
    bool applies = Compare(v->_valueText, itemName) == 0;
    // The parents are tried only when the item's own name does not match, and the search stops at
    // the first hit, so a row is listed once at most.
    for (unsigned int k = 0; !applies && parentNames && k < parentNames->_count; ++k)
      applies = CompareNoCase(v->_valueText, parentNames->_data[k]) == 0;
    if (applies) rows.push_back(r);
  }
  return rows;
}
}  // namespace

// An unknown item gives 0, but a missing dictionary, table or column gives 1, since then no list
// restricts the value. Unlike VerifyWithPlan it does not mark the value.
int CifDataBlock::ItemValueInEnumerationList(CifDataBlock* dictionary, ReVarCifArray<CifString>* parentNames,
                                             const CifItemValue* value, int category, int item, int line) {
  if (!ValidItem(*this, category, item)) return 0;
  if (!dictionary || !value) return 1;
  CifCategory* c = CategoryNamed(*dictionary, "item_enumeration");
  if (!c || FindItem(*c, "name") < 0 || FindItem(*c, "value") < 0) return 1;
  CifDataItem& it = _categories._data[category]._items._data[item];
  return cifcheck::EnumerationCheck(*this, *dictionary, RowsNaming(*dictionary, "item_enumeration", it._name, parentNames), value,
                          it, line);
}

// Takes the number itself, so the caller chooses how to read it from a value. Rows that name a
// parent widen what is accepted, because one accepting row is enough.
int CifDataBlock::ItemValueInItemRange(CifDataBlock* dictionary, ReVarCifArray<CifString>* parentNames, double x,
                                       int category, int item, int line) {
  if (!ValidItem(*this, category, item)) return 0;
  if (!dictionary) return 1;
  CifCategory* c = CategoryNamed(*dictionary, "item_range");
  if (!c || FindItem(*c, "name") < 0 || FindItem(*c, "maximum") < 0 || FindItem(*c, "minimum") < 0) return 1;
  CifDataItem& it = _categories._data[category]._items._data[item];
  return RangeCheck(*this, *dictionary, RowsNaming(*dictionary, "item_range", it._name, parentNames), x, it, line);
}

namespace {
// Escapes of a construct: \n, \t, and a backslash with decimal digits (read
// as an octal number; all the digits go).
CifString Unescape(const CifString& in) {
  // Works on a clone because the edits below are made in place and the dictionary's text has to
  // stay as written.
  CifString s = in.Clone();
  // The length is unsigned, so without the first test an empty text would give a huge limit. The
  // limit is read again on each turn as the text shrinks.
  for (unsigned int j = 0; s._length > 0 && j < s._length - 1; ++j) {
    if (s._text[j] != '\\') continue;
    char next = s._text[j + 1];
    if (next == 'n' || next == 't') {
      s[j] = next == 'n' ? '\n' : '\t';
      s.DeleteAt(j + 1, 1);
    } else if (std::isdigit(static_cast<unsigned char>(next))) {
      unsigned int end = j + 1;
      while (end < s._length && std::isdigit(static_cast<unsigned char>(s._text[end]))) ++end;
      std::string digits(s._text + j + 1, end - (j + 1));
      // For a backslash followed by 012, the octal value is 10, a line feed, and the four
      // characters become one. strtol stops at a digit that is not octal.
      s[j] = static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
      s.DeleteAt(j + 1, end - (j + 1));
    }
  }
  return s;
}
}  // namespace

// Fills the list that ConstructCheck matches against, in the row order of item_type_list. It must
// therefore run on the dictionary before values are checked against it.
void CifDataBlock::BuildItemTypeListConstruct() {
  Progress(*this, "Building item type list construct ");
  CifCategory* c = CategoryNamed(*this, "item_type_list");
  if (!c) return;
  int construct = FindItem(*c, "construct");
  if (construct < 0 || c->CountRows() == 0) return;
  const CifDataItem& column = c->_items._data[construct];
  for (int r = 0; r < RowCount(column); ++r) {
    const CifItemValue* v = Cell(column, r);
    if (!Counts(v)) continue;
    CifString s = Unescape(v->_valueText);
    _constructs.Append(s);
  }
}

// The order matters. Parents are checked on the values as read, so filled-in defaults are not
// tested against them. Keys come last, so rows are compared after the defaults are in place.
// Without a dictionary the middle step is left out.
void CifDataBlock::CheckDataBlock(CifDataBlock* dictionary, int skipKeys) {
  CheckParentsChildrenRelation();
  Progress(*this, "Replacing null values with default values");
  if (dictionary) {
    for (unsigned int i = 0; i < _categories._count; ++i) {
      CifCategory& c = _categories._data[i];
      int rows = c.CountRows();
      for (unsigned int k = 0; k < c._items._count; ++k) {
        CifDataItem& item = c._items._data[k];
        CifItemValue* def = dictionary->GetItemDefaultValue(item._name);
        if (!def) continue;
        // The default is copied first: the item may be the dictionary's own.
        CifString text = def->_valueText;
        // The status is taken over with the text, so a filled cell has the status of the
        // dictionary's default.
        int status = def->_status;
        for (int r = 0; r < rows; ++r) {
          CifItemValue* v = Cell(item, r);
          if (v && (v->_status == kCifNull || v->_status == kCifNotAppropriate))
            v->UpdateItemValue(static_cast<unsigned int>(item._dataType), status, text._text);
        }
      }
      // Cells were changed in place, and key columns may be among them.
      DropKeyIndex(c);
    }
    DropTables(*this);
  }
  if (skipKeys == 0)
    for (unsigned int i = 0; i < _categories._count; ++i) {
      CifCategory& c = _categories._data[i];
      // The category is compared with itself, so later rows are merged into the first row with the
      // same key. CheckKeys copies the key list before it changes anything, which allows passing
      // the category's own.
      c.CheckKeys(&c, &c._keys, this, -1);
    }
}
