// The diagnostic print forms of the model (outline, details, table), built as
// text and sent to the library's message sink in one piece per call.

#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDataItem.h"
#include "cif/CifFile.h"
#include "cif/CifItemValue.h"
#include "cif/CifJoin.h"
#include "cif/CifMessages.h"
#include "cif/CifNameAttribute.h"

namespace {
using Out = std::string;

// Copies exactly _length characters, so the result does not depend on a terminating null.
void Put(Out& o, const CifString& s) { o.append(s._text, s._length); }
// Narrows to unsigned int before printing, so a negative value wraps: with 32 bits, -1 comes out
// as 4294967295. Use S for values whose sign matters.
void U(Out& o, long long v) { o += std::to_string(static_cast<unsigned int>(v)); }
void S(Out& o, long long v) { o += std::to_string(v); }
// The classic locale keeps the decimal point a '.' whatever the global locale is. Default stream
// precision applies, so 3.14159265 prints as 3.14159.
void D(Out& o, double v) {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  os << v;
  o += os.str();
}

// Builds a centred heading between dashes, with a line break before it and a blank line after it.
// Null text counts as empty and gives a plain rule of 80 dashes.
void Line(Out& o, const char* text) {
  std::string t = text ? text : "";
  std::size_t n = t.size();
  o += "\n";
  // Longer text gets no dashes. Since n is unsigned, this test also keeps 80 - n from wrapping
  // around in the other branch.
  if (n > 78) {
    o += " " + t + " ";
  } else {
    // "File" has n = 4, so k = 38 dashes on each side; an odd length rounds down, so n = 5 gives
    // 37.
    std::size_t k = (80 - n) / 2;
    if (k < 2) k = 1;
    o.append(k, '-');
    if (n) o += " " + t + " ";
    o.append(k, '-');
  }
  o += "\n\n";
}

// The format must hold exactly one %d, because the number is passed as an int. The result is cut
// at 63 characters, which the short headings used here stay well below.
std::string Numbered(const char* format, long long n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, static_cast<int>(n));
  return buffer;
}

// Ends its own line, so callers add a line break only where they want a blank line.
void AliasLine(Out& o, const CifAlias& a) {
  Put(o, a.aliasName);
  o += " ";
  Put(o, a.dictionary);
  o += " ";
  Put(o, a.version);
  o += "\n";
}

// Also takes the CifRelatedItem that RelatedLine passes, so that type has to stay usable as a
// CifCategoryIndex.
void LinkFields(Out& o, const CifCategoryIndex& l) {
  S(o, l.categoryIndex);
  o += " ";
  S(o, l.itemIndex);
  o += " ";
  Put(o, l.name);
}

void LinkLine(Out& o, const CifCategoryIndex& l) {
  LinkFields(o, l);
  o += "\n";
}

void RelatedLine(Out& o, const CifRelatedItem& r) {
  LinkFields(o, r);
  o += " ";
  Put(o, r.functionCode);
  o += "\n";
}

// Tests for an array first, then goes by _status; a structured value without an array falls
// through to the status tests. Every scalar branch ends with a line break, so callers must not add
// one to finish the line.
void ValuePrint(Out& o, const CifItemValue& v, bool details) {
  if (v.IsStructured() && v._value.arrayVal) {
    const ReVarCifArray<CifItemValue>& a = *v._value.arrayVal;
    o += "arrayVal.Length() = ";
    U(o, a._count);
    o += "\n\t\t";
    // Elements are printed by recursion, so a nested array writes its own count and list. Passing
    // false keeps the extra closing line break for the outermost array alone.
    for (unsigned int i = 0; i < a._count; ++i) {
      U(o, i);
      o += ": ";
      ValuePrint(o, a._data[i], false);
    }
    if (details) o += "\n";
    return;
  }
  if (v._status == kCifPresent) {
    // Numbers come from the converted value and not from _valueText, so the spelling may differ
    // from the stored text; other types are shown as quoted text.
    if (v._dataType == kCifReal)
      D(o, v._value.realVal);
    else if (v._dataType == kCifInteger)
      S(o, v._value.intVal);
    else {
      o += "\"";
      Put(o, v.TypedText());
      o += "\"";
    }
    o += " \n";
  } else if (v._status == kCifNotAppropriate) {
    o += "not appropriate \n";
  } else if (v._status == kCifNull) {
    o += "null \n";
  } else {
    // Any other status shows the raw text and leaves _value unread.
    o += "\"";
    Put(o, v._valueText);
    o += "\" \n";
  }
}

// Puts the raw status and type codes in front of the value. The closing line break comes from
// ValuePrint, which gets true here so that an array is followed by a blank line.
void ValueDetails(Out& o, const CifItemValue& v) {
  o += "_status = ";
  U(o, v._status);
  o += " _structureNumValue = ";
  U(o, v._structureNumValue);
  o += " case_sensitive = ";
  U(o, v.case_sensitive);
  o += " _dataType = ";
  U(o, v._dataType);
  o += ": ";
  ValuePrint(o, v, true);
}

// Writes one cell: a leading tab and a quoted text, with no line break, so that calls can be
// chained into a row and the caller ends it. Numbers keep the spelling in _valueText, and arrays
// are not expanded.
void ValueTable(Out& o, const CifItemValue& v) {
  o += "\t";
  if (v._status == kCifNull)
    o += "\"null\"";
  else if (v._status == kCifNotAppropriate)
    o += "\"not_appropriate\"";
  else {
    o += "\"";
    Put(o, v._valueText);
    o += "\"";
  }
}

// Prints a count line and then one indexed line per element. The line callable must end its own
// line, as LinkLine and RelatedLine do.
template <class T, class F>
void Section(Out& o, const char* heading, const ReVarCifArray<T>& list, F line, const char* separator) {
  o += heading;
  U(o, list._count);
  o += "\n";
  for (unsigned int i = 0; i < list._count; ++i) {
    o += "\t\t";
    S(o, i);
    o += separator;
    line(o, list._data[i]);
  }
}

void ItemPrint(Out& o, const CifDataItem& item) {
  Put(o, item._keyword);
  if (item._alias) {
    o += "(";
    AliasLine(o, *item._alias);
    o += ")";
  }
  o += ":\n";
  Section(o, "\tParents: ", item._linkParents, LinkLine, " ");
  Section(o, "\tChildren: ", item._linkChildren, LinkLine, " ");
  Section(o, "\tItem Dependents: ", item._itemDependents, LinkLine, " ");
  Section(o, "\tRelated Item: ", item._itemRelated, RelatedLine, " ");
  o += "\tItem Values: ";
  U(o, item._itemValues._count);
  o += "\n";
  for (unsigned int i = 0; i < item._itemValues._count; ++i) {
    o += "\t\t";
    S(o, i);
    o += ": ";
    ValuePrint(o, item._itemValues._data[i], false);
  }
}

// The long form of a column: its attributes, its values through ValueDetails, then its four link
// lists. Missing parts are marked by zeros instead of being left out.
void ItemDetails(Out& o, const CifDataItem& item) {
  Put(o, item._keyword);
  o += "; ";
  Put(o, item._name);
  o += " ";
  if (item._alias) AliasLine(o, *item._alias);
  o += "\t\t   data_type = ";
  U(o, item._dataType);
  o += "\n\t\t   _case = ";
  U(o, item._case);
  o += "\n\t\t   construct_index = ";
  S(o, item._constructIndex);
  o += "\n\t\t   structure_dimension =";
  U(o, item._structureDimension);
  o += "\n\t\t   structure_organization =";
  U(o, item._structureOrganization);
  o += "\n\t\t   structure_nvalues =";
  U(o, item._structureNumValue);
  o += "\n\t\t   structure_index =";
  U(o, item._structureIndex);
  o += " :\n\t\t   defaultValue =";
  // "00" stands for no default value. No line break follows it, so the aliasNames label continues
  // on the same line.
  if (item._defaultValue) {
    ValuePrint(o, *item._defaultValue, false);
    o += "\n";
  } else {
    o += "00";
  }
  o += "\t\t   aliasNames =";
  // A null list prints "000", while a list that exists but is empty prints only a line break, so
  // the two cases can be told apart.
  if (item._aliasNames) {
    for (unsigned int i = 0; i < item._aliasNames->_count; ++i) AliasLine(o, item._aliasNames->_data[i]);
    o += "\n";
  } else {
    o += "000";
  }
  o += "\t\t _itemValues: ";
  U(o, item._itemValues._count);
  o += "\n";
  for (unsigned int i = 0; i < item._itemValues._count; ++i) {
    o += "\t\t";
    S(o, i);
    o += ": ";
    ValueDetails(o, item._itemValues._data[i]);
    // Leaves a blank line after every tenth value, that is after indexes 9, 19, 29 and so on.
    if (i % 10 == 9) o += "\n";
  }
  o += "\n";
  // Same layout as Section with ": " as separator, plus a blank line after the list. It is generic
  // because the lists hold two element types, links and related items.
  auto section = [&](const char* heading, auto& list, auto line) {
    o += heading;
    U(o, list._count);
    o += "\n";
    for (unsigned int i = 0; i < list._count; ++i) {
      o += "\t\t";
      S(o, i);
      o += ": ";
      line(o, list._data[i]);
    }
    o += "\n";
  };
  section("\t\t Link Parents: ", item._linkParents, LinkLine);
  section("\t\t Link Children: ", item._linkChildren, LinkLine);
  section("\t\t Item Depentents: ", item._itemDependents, LinkLine);
  section("\t\t Item Related: ", item._itemRelated, RelatedLine);
}

void ItemTable(Out& o, const CifDataItem& item) {
  o += "\t";
  Put(o, item._keyword);
  o += " ";
  if (item._alias) AliasLine(o, *item._alias);
}

// Writes one tab-separated row. The first eight columns follow the order of the heading in
// NameTable, so a change to one needs the same change in the other.
void NameAttributePrint(Out& o, const CifNameAttribute& a) {
  o += "\t";
  Put(o, a._name);
  o += "\t";
  U(o, a._dataType);
  o += "\t";
  S(o, a._constructIndex);
  // A braced list needs one common element type, hence the casts; U then narrows each value back
  // to unsigned int.
  for (long long v : {static_cast<long long>(a._case), static_cast<long long>(a._structureNumValue),
                      static_cast<long long>(a._structureOrganization), static_cast<long long>(a._structureDimension),
                      static_cast<long long>(a._structureIndex)}) {
    o += "\t";
    U(o, v);
  }
  o += "\t";
  Put(o, a._primitiveCode);
  o += "\t";
  Put(o, a._dataTypeCode);
  // ValueTable writes its own leading tab, which is why the marker for a missing default carries
  // one as well.
  if (a._defaultValue)
    ValueTable(o, *a._defaultValue);
  else
    o += "\t00";
  o += "\n";
  if (a._aliasNames) {
    for (unsigned int i = 0; i < a._aliasNames->_count; ++i) {
      AliasLine(o, a._aliasNames->_data[i]);
      o += "\n";
    }
  } else {
    o += "\t000\n";
  }
}

void NameTable(Out& o, const CifNameAttributes& names) {
  o += "NAME_ATTRIBUTES: ";
  U(o, names._count);
  o += "\nname\t_dataType\t_constructIndex\t_case\t_structureNumValue\t_structureOrganization\t_structureDimension\t"
       "_structureIndex\t_defaultValue\talias_name\n";
  for (unsigned int i = 0; i < names._count; ++i) NameAttributePrint(o, names._data[i]);
  o += "\n";
}

// Shared by the details and table forms, so both show the keys in the same layout.
void KeysLine(Out& o, const CifCategory& c) {
  o += "\tkeys: ";
  U(o, c._keys._count);
  for (unsigned int i = 0; i < c._keys._count; ++i) {
    Put(o, c._keys._data[i]);
    o += " ";
  }
  o += "\n";
}

void CategoryPrint(Out& o, const CifCategory& c) {
  o += "\t\t\tCategory: ";
  Put(o, c._categoryName);
  o += "\n\t\t\tCategory keys: ";
  for (unsigned int i = 0; i < c._keys._count; ++i) {
    Put(o, c._keys._data[i]);
    o += " ";
  }
  o += "\n\t\t\tNumber of Items: ";
  U(o, c._items._count);
  o += "\n";
  for (unsigned int i = 0; i < c._items._count; ++i) {
    Line(o, Numbered("Item %d", i).c_str());
    ItemPrint(o, c._items._data[i]);
  }
}

void CategoryDetails(Out& o, const CifCategory& c) {
  o += "\t_items: ";
  Put(o, c._categoryName);
  o += " ";
  U(o, c._items._count);
  o += "\n";
  KeysLine(o, c);
  for (unsigned int i = 0; i < c._items._count; ++i) {
    o += "\t";
    U(o, i);
    o += ": ";
    ItemDetails(o, c._items._data[i]);
  }
}

// Prints the column names first, then a ruler, then one line per row that starts with the row
// index. Cells are fetched column by column from _itemValues, since the values are stored per item
// and not per row.
void CategoryTable(Out& o, const CifCategory& c) {
  int rows = c.CountRows();
  o += "\t_items: ";
  Put(o, c._categoryName);
  o += " ";
  U(o, c._items._count);
  o += " ";
  S(o, rows);
  o += "\n";
  KeysLine(o, c);
  for (unsigned int i = 0; i < c._items._count; ++i) ItemTable(o, c._items._data[i]);
  o += "\n";
  o.append(93, '-');
  o += "\n";
  for (int r = 0; r < rows; ++r) {
    U(o, r);
    for (unsigned int i = 0; i < c._items._count; ++i) {
      const CifDataItem& item = c._items._data[i];
      // Columns may be of different lengths. This test keeps the loop from reading past the end of
      // one that is shorter than the row count.
      if (static_cast<unsigned int>(r) < item._itemValues._count) ValueTable(o, item._itemValues._data[r]);
    }
    o += "\n";
  }
}

// An empty list prints nothing at all, not even the heading.
void MessageLines(Out& o, const char* heading, const ReVarCifArray<CifString>& lines) {
  for (unsigned int i = 0; i < lines._count; ++i) {
    o += "    ";
    o += heading;
    U(o, i);
    o += "\n";
    Put(o, lines._data[i]);
    o += " \n";
  }
}

// The two index fields go through S, so a negative value stays readable as such.
void BlockHeading(Out& o, const CifDataBlock& b) {
  Put(o, b._datablockName);
  o += ", ";
  Put(o, b._dictionaryName);
  o += "(";
  Put(o, b._dictionaryVersion);
  o += "), ";
  Put(o, b._fileName);
  o += ", ";
  S(o, b._dictionaryIndex);
  o += ", ";
  S(o, b._fileOffset);
  o += "\n";
}

void Constructs(Out& o, const CifDataBlock& b, const char* heading) {
  o += heading;
  U(o, b._constructs._count);
  o += "\n";
  for (unsigned int i = 0; i < b._constructs._count; ++i) {
    U(o, i);
    o += " ";
    Put(o, b._constructs._data[i]);
    o += " \n";
  }
}

// The outline form: block names, then each category with its items under numbered headings, then
// the messages. CifFile::Print uses it for each block, and FilePrint uses it for the global block.
void BlockPrint(Out& o, const CifDataBlock& b) {
  Line(o, "Data Block");
  o += "\t\t\tDatablock : ";
  Put(o, b._datablockName);
  o += "\n\t\t\tFile Name : ";
  Put(o, b._fileName);
  o += "\n\t\t\tDictionary: ";
  Put(o, b._dictionaryName);
  o += "(version: ";
  Put(o, b._dictionaryVersion);
  o += " index: ";
  S(o, b._dictionaryIndex);
  o += ")\n\t\t\tNumber of categories: ";
  U(o, b._categories._count);
  for (unsigned int i = 0; i < b._categories._count; ++i) {
    Line(o, Numbered("Category %d", i).c_str());
    CategoryPrint(o, b._categories._data[i]);
  }
  // A list without messages gets no heading. Otherwise the count becomes part of it: three errors
  // give "_Errors 3".
  auto lines = [&](const char* format, const ReVarCifArray<CifString>& list) {
    if (!list._count) return;
    Line(o, Numbered(format, list._count).c_str());
    for (unsigned int i = 0; i < list._count; ++i) {
      U(o, i);
      o += " ";
      Put(o, list._data[i]);
      o += " \n";
    }
  };
  lines("_Errors %d", b._errors);
  lines("Warnings %d", b._warnings);
  o += "\n";
}

// Errors and warnings follow the categories here, whereas BlockTable puts them before the name
// attributes and categories.
void BlockDetails(Out& o, const CifDataBlock& b) {
  BlockHeading(o, b);
  Constructs(o, b, "_Constructs:  ");
  o += "\n";
  NameTable(o, b._nameAttributes);
  for (unsigned int i = 0; i < b._categories._count; ++i) {
    o += "    categories: ";
    U(o, i);
    o += "\n";
    CategoryDetails(o, b._categories._data[i]);
    o += "\n";
  }
  MessageLines(o, "Errors: ", b._errors);
  MessageLines(o, "Warnings: ", b._warnings);
  o += "\n";
}

void BlockTable(Out& o, const CifDataBlock& b) {
  BlockHeading(o, b);
  Constructs(o, b, "Constructs:  ");
  MessageLines(o, "Errors: ", b._errors);
  MessageLines(o, "Warnings: ", b._warnings);
  o += "\n";
  NameTable(o, b._nameAttributes);
  o += "\n";
  for (unsigned int i = 0; i < b._categories._count; ++i) {
    o += "    categories: ";
    U(o, i);
    o += "\n";
    CategoryTable(o, b._categories._data[i]);
    o += "\n";
  }
  o += "\n";
}

// Prints one condition as linkage, left column, operator and right operand. The linkage word comes
// first, so conditions printed in a row read as a chain.
void ConditionPrint(Out& o, const CifJoinCondition& c) {
  o += c.linkage == 1 ? "AND " : c.linkage == 2 ? "OR " : "NO JOIN_OPERAOTR ";
  o += "_";
  Put(o, c.firstCategory);
  o += ".";
  Put(o, c.firstItem);
  static const char* const kCompare[] = {" = ", " <= ", " >= ", " < ", " > ", " != ", " like ", " not like "};
  static const char* const kTests[] = {" is null", " is not null", " is appropriate", " is not appropriate",
                                       " is valid", " is not valid"};
  int code = c.operatorCode;
  // Codes 9 to 14 are tests on the left column alone and need no operand: code 11 picks kTests[2],
  // " is appropriate".
  if (code >= 9 && code <= 14) {
    o += kTests[code - 9];
    o += "\n";
    return;
  }
  if (code > 14) return;
  // Codes 1 to 8 index the table from zero, so code 3 picks kCompare[2], " >= ". A code below 1
  // adds no operator but still prints the operand.
  if (code >= 1) o += kCompare[code - 1];
  // A second column takes precedence over a constant: compareValue is looked at only when
  // secondCategory is null.
  if (c.secondCategory) {
    o += "_";
    Put(o, *c.secondCategory);
    if (c.secondItem) {
      o += ".";
      Put(o, *c.secondItem);
    }
  } else if (c.compareValue) {
    ValueTable(o, *c.compareValue);
  } else {
    o += "OPERAND MISSING";
  }
  o += "\n";
}

// Walks the tree in order: left, node, right. A node with a left child is an operator; one without
// is a leaf whose nodeValue is printed as a number. Operator 1 over leaves 0 and 1 gives " 0  and
// 1 ". No parentheses are written, so the grouping is not visible.
void TreePrint(Out& o, const CifTree& t) {
  if (t.left) TreePrint(o, *t.left);
  if (t.left)
    o += t.nodeValue == 1 ? " and " : t.nodeValue == 2 ? " or " : "something is wrong";
  else {
    o += " ";
    S(o, t.nodeValue);
    o += " ";
  }
  if (t.right) TreePrint(o, *t.right);
}
}  // namespace

void PrintLine(const char* text) {
  Out o;
  Line(o, text);
  CifEmit(o);
}

// Defines a const member function that builds the text with Body and emits it once. Body must be
// callable with the text and the object. A comma in it outside parentheses would split the macro
// argument.
#define CIF_PRINT(Class, Method, Body) \
  void Class::Method() const {          \
    Out o;                              \
    Body(o, *this);                     \
    CifEmit(o);                         \
  }

// ValuePrint takes a third argument, so a lambda fixes it to false to fit the macro.
CIF_PRINT(CifItemValue, Print, [](Out& o, const CifItemValue& v) { ValuePrint(o, v, false); })
CIF_PRINT(CifItemValue, PrintDetails, ValueDetails)
CIF_PRINT(CifItemValue, PrintTable, ValueTable)
CIF_PRINT(CifDataItem, Print, ItemPrint)
CIF_PRINT(CifDataItem, PrintDetails, ItemDetails)
CIF_PRINT(CifDataItem, PrintTable, ItemTable)
CIF_PRINT(CifNameAttribute, Print, NameAttributePrint)
CIF_PRINT(CifCategory, Print, CategoryPrint)
CIF_PRINT(CifCategory, PrintDetails, CategoryDetails)
CIF_PRINT(CifCategory, PrintTable, CategoryTable)
CIF_PRINT(CifDataBlock, Print, BlockPrint)
CIF_PRINT(CifDataBlock, PrintDetails, BlockDetails)
CIF_PRINT(CifDataBlock, PrintTable, BlockTable)
CIF_PRINT(CifJoinCondition, Print, ConditionPrint)

void CifFile::Print() const {
  // Covers the data blocks only; the global block appears in the details and table forms.
  Out o;
  Line(o, "File");
  for (unsigned int i = 0; i < _datablocks._count; ++i) BlockPrint(o, _datablocks._data[i]);
  CifEmit(o);
}

namespace {
// "GLOBALS: ", the global block's outline, then every block in one form.
void FilePrint(Out& o, const CifFile& f, void (*form)(Out&, const CifDataBlock&)) {
  o += "GLOBALS: \n";
  BlockPrint(o, f._globals);
  for (unsigned int i = 0; i < f._datablocks._count; ++i) {
    o += "datablocks: ";
    U(o, i);
    o += " ";
    form(o, f._datablocks._data[i]);
  }
}
}  // namespace

void CifFile::PrintDetails() const {
  Out o;
  FilePrint(o, *this, BlockDetails);
  // Empty text makes Line draw a rule of 80 dashes, which closes the listing.
  Line(o, "");
  CifEmit(o);
}

void CifFile::PrintTable() const {
  Out o;
  FilePrint(o, *this, BlockTable);
  CifEmit(o);
}

// Prints the join in the shape of a select statement: columns, tables, then the number of
// conditions and the conditions themselves.
void CifJoin::Print() {
  Out o;
  o += "Select ";
  for (unsigned int i = 0; i < _selectionCategories._count; ++i) {
    if (i) o += ", ";
    o += "_";
    Put(o, _selectionCategories._data[i]);
    o += ".";
    // The loop is bounded by the category list. If the item list is shorter, the name after the
    // dot stays empty instead of being read past the end.
    if (i < _selectionItems._count) Put(o, _selectionItems._data[i]);
    if (i + 1 == _selectionCategories._count) o += "\n";
  }
  o += "From ";
  for (unsigned int i = 0; i < _joinTables._count; ++i) {
    if (i) o += ", ";
    Put(o, _joinTables._data[i]);
    // The line break goes with the last table, so an empty list leaves the condition count on the
    // "From" line.
    if (i + 1 == _joinTables._count) o += "\n";
  }
  U(o, _conditions._count);
  o += " Where ";
  for (unsigned int i = 0; i < _conditions._count; ++i) ConditionPrint(o, _conditions._data[i]);
  CifEmit(o);
}

void CifTree::Print() {
  Out o;
  TreePrint(o, *this);
  CifEmit(o);
}
