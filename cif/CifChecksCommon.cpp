// Shared helpers of the dictionary and check code and the look-up tables that
// a dictionary block caches: item_linked rows by name, enumeration and range
// rows by item, and the compiled constructs of its item types.

#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "cif/CifChecksInternal.h"
#include "cif/CifMessages.h"

namespace cifcheck {

// ---- look-ups and keys ----

int FindCategory(const CifDataBlock& block, const char* name) {
  // A null name counts as absent, so the comparison below never sees one.
  if (!name) return -1;
  // The index from GetInsertIndex may lie past the end or belong to a different name, so the range
  // test and the name comparison must both pass before it counts as found.
  int p = block.GetInsertIndex(name);
  if (p < 0 || static_cast<unsigned int>(p) >= block._categories._count) return -1;
  return CompareNoCase(block._categories._data[p]._categoryName._text, name) == 0 ? p : -1;
}

// The result points into the block's own category array, so it must not be held across anything
// that moves or resizes that array.
CifCategory* CategoryNamed(CifDataBlock& block, const char* name) {
  int p = FindCategory(block, name);
  return p < 0 ? nullptr : &block._categories._data[p];
}

namespace {
// Compare and CompareNoCase read past a string's length as its terminating
// zero, so trailing zero bytes never make two texts differ.
unsigned int KeyLength(const char* text, unsigned int length) {
  while (length > 0 && text[length - 1] == 0) --length;
  return length;
}
}  // namespace

std::string ExactKey(const CifString& s) { return std::string(s._text, KeyLength(s._text, s._length)); }

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold for bytes above 127.
std::string NoCaseKey(const CifString& s) {
  unsigned int n = KeyLength(s._text, s._length);
  std::string key(n, '\0');
  for (unsigned int i = 0; i < n; ++i) key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s._text[i])));
  return key;
}

// A null pointer gives the same key as an empty text.
std::string NoCaseKey(const char* s) {
  std::string key(s ? s : "");
  key.resize(KeyLength(key.data(), static_cast<unsigned int>(key.size())));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// Works in place on raw bytes: a dropped value is destroyed, and a kept one slides down without a
// constructor or destructor call. With four values and marks 0,1,0,1, value 1 is destroyed, value
// 2 moves to slot 1, value 3 is destroyed and the count becomes 2. Slots past the new count hold
// stale bytes that must not be destroyed again.
void CompactColumn(ReVarCifArray<CifItemValue>& column, const std::vector<char>& removed) {
  unsigned int count = column._count;
  unsigned int write = 0;
  for (unsigned int read = 0; read < count; ++read) {
    bool drop = read < removed.size() && removed[read];
    if (drop) {
      column._data[read].~CifItemValue();
      continue;
    }
    if (write != read)
      std::memmove(static_cast<void*>(column._data + write), static_cast<const void*>(column._data + read),
                   sizeof(CifItemValue));
    ++write;
  }
  column._count = write;
}

// Each column is compared with the first, so a category with no items or a single one is equal by
// definition.
bool ColumnsEqual(const CifCategory& category) {
  for (unsigned int i = 1; i < category._items._count; ++i)
    if (category._items._data[i]._itemValues._count != category._items._data[0]._itemValues._count) return false;
  return true;
}

void Progress(const CifDataBlock& block, const char* text) {
  if (!block._verbose) return;
  CifEmitF("%s\n", text);
}

// Dimension 3 and index 2 give 9, index 0 gives 1, and 300 with index 2 stops at 65536 instead of
// 90000. A negative product ends as 0. Testing the cap after each multiplication also keeps the
// long long from overflowing, since a factor is at most 65536 before it meets an int.
int StructureValueCount(int dimension, int index) {
  const long long cap = 1 << 16;
  long long n = 1;
  for (int k = 0; k < index; ++k) {
    n *= dimension;
    if (n > cap || n < -cap) return n > 0 ? static_cast<int>(cap) : 0;
  }
  return static_cast<int>(n < 0 ? 0 : n);
}

// ---- table stamps ----

namespace {
// The stamp records storage addresses and counts, not texts. It notices added, removed or
// reallocated columns and values, but not a text edited in place, so such an edit needs
// DropTables. An absent category yields -1 with empty lists, which is a valid stamp too: the
// absence is remembered until the category appears.
void StampOf(const CifDataBlock& block, const char* name, int* category, const void** items, unsigned int* itemCount,
             std::vector<const void*>* columns, std::vector<unsigned int>* counts) {
  *category = FindCategory(block, name);
  *items = nullptr;
  *itemCount = 0;
  columns->clear();
  counts->clear();
  if (*category < 0) return;
  const CifCategory& c = block._categories._data[*category];
  *items = c._items._data;
  *itemCount = c._items._count;
  for (unsigned int i = 0; i < c._items._count; ++i) {
    columns->push_back(c._items._data[i]._itemValues._data);
    counts->push_back(c._items._data[i]._itemValues._count);
  }
}
}  // namespace

bool TableStamp::Matches(const CifDataBlock& block, const char* name) const {
  // StampOf gives -1 at the lowest, so -2 could not match anyway; leaving here saves gathering the
  // column lists.
  if (category == -2) return false;
  int cat;
  const void* it;
  unsigned int n;
  std::vector<const void*> cols;
  std::vector<unsigned int> cnts;
  StampOf(block, name, &cat, &it, &n, &cols, &cnts);
  return cat == category && it == items && n == itemCount && cols == columns && cnts == counts;
}

void TableStamp::Take(const CifDataBlock& block, const char* name) {
  StampOf(block, name, &category, &items, &itemCount, &columns, &counts);
}

// ---- the tables of a dictionary ----

CompiledConstruct::~CompiledConstruct() {
  // regfree releases what regcomp allocated inside the pattern, and delete releases the regex_t
  // itself. MatchConstruct resets a pointer to null when regcomp fails, so regfree is not called
  // on a pattern that did not compile.
  if (search) {
    regfree(search);
    delete search;
  }
  if (whole) {
    regfree(whole);
    delete whole;
  }
}

DictionaryTables::~DictionaryTables() {
  // Entries stay null until MatchConstruct first needs them, and deleting null does nothing.
  for (CompiledConstruct* c : constructs) delete c;
}

DictionaryTables& Tables(CifDataBlock& dictionary) {
  // The cast gives null for an empty slot and for an entry of another type; either way the slot is
  // reset before the new tables go in. The returned reference lasts until the next Reset of the
  // slot.
  DictionaryTables* t = dynamic_cast<DictionaryTables*>(dictionary._checksCache._entry);
  if (!t) {
    dictionary._checksCache.Reset();
    t = new DictionaryTables;
    dictionary._checksCache._entry = t;
  }
  return *t;
}

void DropTables(CifDataBlock& block) { block._checksCache.Reset(); }

namespace {
// Rows of a two-column table that hold a value in both columns (rows past
// either column's last value are never read: a scan ends there).
int PairRows(const CifCategory& c, int a, int b) {
  int n = RowCount(c._items._data[a]);
  int m = RowCount(c._items._data[b]);
  return n < m ? n : m;
}

// Rows are appended in ascending order, so each key's list is in table order. Cells without a
// usable value are left out, which lets readers of the index assume that the cell of a listed row
// exists.
void IndexColumn(const CifCategory& c, int item, int rows, RowIndex* index, bool categoryPart) {
  const CifDataItem& column = c._items._data[item];
  for (int r = 0; r < rows; ++r) {
    const CifItemValue* v = Cell(column, r);
    if (!v || v->_status == kCifNull || v->_status == kCifNotAppropriate || v->_status >= kCifFailedAccess) continue;
    if (!categoryPart) {
      index->rows[NoCaseKey(v->_valueText)].push_back(r);
      continue;
    }
    // The text between the first character and the first ".".
    const CifString& s = v->_valueText;
    unsigned int dot = 0;
    while (dot < s._length && s._text[dot] != '.') ++dot;
    // In "_atom.id" the dot is at 5, so the 4 characters from index 1 give the key ATOM. A dot at
    // 0 must be skipped because dot - 1 would wrap around as an unsigned number.
    if (dot >= s._length || dot < 1) continue;
    index->rows[NoCaseKey(CifString(s._text + 1, dot - 1, 1))].push_back(r);
  }
}
}  // namespace

void RefreshLinked(CifDataBlock& dictionary, DictionaryTables& t) {
  if (t.linkedStamp.Matches(dictionary, "item_linked")) return;
  // The new stamp is taken before the early returns below, so a dictionary without the table or
  // its columns keeps empty indexes and is not searched again until something changes.
  t.linkedStamp.Take(dictionary, "item_linked");
  t.linkedByChild.rows.clear();
  t.linkedByParent.rows.clear();
  t.linkedByChildCategory.rows.clear();
  // Clearing the memos ends the life of the lists that LinkedNames handed out earlier.
  t.parentsMemo.clear();
  t.childrenMemo.clear();
  // Plans hold the rows of an item's ancestors too.
  t.enumerationPlan.clear();
  t.rangePlan.clear();
  CifCategory* c = CategoryNamed(dictionary, "item_linked");
  if (!c) return;
  int child = FindItem(*c, "child_name"), parent = FindItem(*c, "parent_name");
  if (child < 0 || parent < 0) return;
  int rows = PairRows(*c, child, parent);
  IndexColumn(*c, child, rows, &t.linkedByChild, false);
  IndexColumn(*c, parent, rows, &t.linkedByParent, false);
  IndexColumn(*c, child, rows, &t.linkedByChildCategory, true);
}

// The value column only has to exist. Rows are indexed over the full length of the name column,
// even where the value column is shorter.
static void RefreshEnumeration(CifDataBlock& dictionary, DictionaryTables& t) {
  if (t.enumerationStamp.Matches(dictionary, "item_enumeration")) return;
  t.enumerationStamp.Take(dictionary, "item_enumeration");
  t.enumerationByName.rows.clear();
  t.enumerationPlan.clear();
  CifCategory* c = CategoryNamed(dictionary, "item_enumeration");
  if (!c) return;
  int name = FindItem(*c, "name"), value = FindItem(*c, "value");
  if (name < 0 || value < 0) return;
  IndexColumn(*c, name, RowCount(c->_items._data[name]), &t.enumerationByName, false);
}

static void RefreshRange(CifDataBlock& dictionary, DictionaryTables& t) {
  if (t.rangeStamp.Matches(dictionary, "item_range")) return;
  t.rangeStamp.Take(dictionary, "item_range");
  t.rangeByName.rows.clear();
  t.rangePlan.clear();
  CifCategory* c = CategoryNamed(dictionary, "item_range");
  if (!c) return;
  int name = FindItem(*c, "name");
  // A range table lacking either bound column is treated as having no rows at all.
  if (name < 0 || FindItem(*c, "maximum") < 0 || FindItem(*c, "minimum") < 0) return;
  IndexColumn(*c, name, RowCount(c->_items._data[name]), &t.rangeByName, false);
}

static void RefreshConstructs(CifDataBlock& dictionary, DictionaryTables& t) {
  // The count test on the vector also covers a fresh table whose stored address and count happen
  // to equal those of the dictionary. As with the stamps, a construct edited in place is not
  // noticed.
  if (t.constructsData == dictionary._constructs._data && t.constructsCount == dictionary._constructs._count &&
      t.constructs.size() == dictionary._constructs._count)
    return;
  for (CompiledConstruct* c : t.constructs) delete c;
  // Slots start as null and are compiled one at a time on demand by MatchConstruct.
  t.constructs.assign(dictionary._constructs._count, nullptr);
  t.constructsData = dictionary._constructs._data;
  t.constructsCount = dictionary._constructs._count;
}

// ---- item_linked names ----

namespace {
// Accepts the bare name or the part after the first dot, with regard to case. The length test
// rejects a text that merely has "datablock_id" before an embedded zero.
bool IsDatablockIdName(const CifString& name) {
  if (std::strcmp(name._text, "datablock_id") == 0 && name._length == 12) return true;
  const char* dot = static_cast<const char*>(std::memchr(name._text, '.', name._length));
  return dot && std::strcmp(dot + 1, "datablock_id") == 0;
}

// Lists up to this length are kept for the next question about the same name.
const std::size_t kMaxMemoNames = 1024;

// One name on the path being walked. The rows pointer refers into a RowIndex and is null when no
// row links the name; next is the position in that list still to be tried.
struct LinkFrame {
  CifString name;
  std::string key;
  const std::vector<int>* rows;
  std::size_t next;
};
}  // namespace

// Walks with an explicit stack, so a long chain of links does not deepen the call stack. With rows
// A to B and B to C, the parents of A are B, C. The result belongs to the tables and lasts until
// they are rebuilt or dropped.
const std::vector<CifString>* LinkedNames(CifDataBlock& dictionary, const CifString& name, bool parents,
                                          bool* cyclic, std::size_t* budget) {
  if (cyclic) *cyclic = false;
  CifCategory* c = CategoryNamed(dictionary, "item_linked");
  if (!c) return nullptr;
  int childItem = FindItem(*c, "child_name"), parentItem = FindItem(*c, "parent_name");
  if (childItem < 0 || parentItem < 0) return nullptr;
  DictionaryTables& t = Tables(dictionary);
  RefreshLinked(dictionary, t);
  auto& memo = parents ? t.parentsMemo : t.childrenMemo;
  // The key keeps case although the row indexes ignore it, because case-sensitive cells can give
  // two spellings of a name different lists.
  std::string memoKey = ExactKey(name);
  auto found = memo.find(memoKey);
  // A remembered list is returned without charging the budget.
  if (found != memo.end()) {
    if (cyclic) *cyclic = found->second.cyclic;
    return found->second.names.empty() ? nullptr : &found->second.names;
  }

  std::vector<CifString> out;
  bool metCycle = false;
  CifString datablockName;
  JoinCategoryItemName("datablock", "id", &datablockName);
  if (IsDatablockIdName(name)) {
    out.push_back(datablockName);
  } else {
    const RowIndex& by = parents ? t.linkedByChild : t.linkedByParent;
    const CifDataItem& matchColumn = c->_items._data[parents ? childItem : parentItem];
    const CifDataItem& takeColumn = c->_items._data[parents ? parentItem : childItem];
    std::unordered_set<std::string> onPath;
    std::vector<LinkFrame> stack;
    auto push = [&](const CifString& n) {
      std::string key = NoCaseKey(n);
      if (!onPath.insert(key).second) {  // a cycle: this name is already being followed
        metCycle = true;
        return;
      }
      stack.push_back(LinkFrame{n, key, by.Find(key), 0});
    };
    push(name);
    while (!stack.empty() && out.size() < kMaxLinkedNames && (!budget || *budget > 0)) {
      LinkFrame& f = stack.back();
      if (!f.rows || f.next >= f.rows->size()) {
        // Leaving the path makes the name available to other branches, so a name reached by two
        // routes is listed twice, while a loop A to B to A lists B, A and then stops.
        onPath.erase(f.key);
        stack.pop_back();
        continue;
      }
      int r = (*f.rows)[f.next++];
      const CifItemValue* m = Cell(matchColumn, r);
      if (!m || m->_status == kCifNull || m->_status == kCifNotAppropriate) continue;
      // The index groups names regardless of case, so the cell's own case rule decides here
      // whether the row really applies.
      bool match = m->case_sensitive ? Compare(m->_valueText, f.name) == 0 : CompareNoCase(m->_valueText, f.name) == 0;
      if (!match) continue;
      const CifItemValue* take = Cell(takeColumn, r);
      if (!take || take->_status == kCifNull || take->_status == kCifNotAppropriate) continue;
      CifString next = take->_valueText;
      out.push_back(next);
      if (budget) --*budget;
      // Both the name as written and the joined datablock name are listed, and neither is followed
      // further.
      if (IsDatablockIdName(next)) {
        out.push_back(datablockName);
        continue;
      }
      push(next);  // f may move: not used after this
    }
  }
  if (cyclic) *cyclic = metCycle;
  // A list cut short by a spent budget must not enter the memo, where it would later pass for the
  // complete one. Lists stopped at kMaxLinkedNames are kept out by their length.
  if (out.size() > kMaxMemoNames || (budget && *budget == 0)) {
    // Too long to keep: handed out until the next long list of this block.
    DictionaryTables::Linked& scratch = t.longList;
    // This replaces the previous long list, so a caller must be done with that one before asking
    // for another name.
    scratch.names.swap(out);
    scratch.cyclic = metCycle;
    return scratch.names.empty() ? nullptr : &scratch.names;
  }
  DictionaryTables::Linked& stored = memo[memoKey];
  stored.names.swap(out);
  stored.cyclic = metCycle;
  return stored.names.empty() ? nullptr : &stored.names;
}

// ---- enumeration and range rows of an item ----

namespace {
// Both refreshes must come before the look-up, since either may clear the plans. The returned
// reference stays valid while other plans are added, but not across a rebuild of these tables.
const std::vector<int>& PlanRows(CifDataBlock& dictionary, const CifString& itemName, bool enumeration) {
  DictionaryTables& t = Tables(dictionary);
  if (enumeration)
    RefreshEnumeration(dictionary, t);
  else
    RefreshRange(dictionary, t);
  RefreshLinked(dictionary, t);
  auto& plans = enumeration ? t.enumerationPlan : t.rangePlan;
  std::string key = ExactKey(itemName);
  auto it = plans.find(key);
  if (it != plans.end()) return it->second;

  std::vector<int> rows;
  const RowIndex& byName = enumeration ? t.enumerationByName : t.rangeByName;
  CifCategory* c = CategoryNamed(dictionary, enumeration ? "item_enumeration" : "item_range");
  if (c && !byName.rows.empty()) {
    // A non-empty index proves that the name column exists, so the item index cannot be -1.
    const CifDataItem& nameColumn = c->_items._data[FindItem(*c, "name")];
    if (const std::vector<int>* own = byName.Find(NoCaseKey(itemName)))
      for (int r : *own)
        if (Compare(Cell(nameColumn, r)->_valueText, itemName) == 0) rows.push_back(r);
    if (const std::vector<CifString>* ancestors = LinkedNames(dictionary, itemName, true))
      for (const CifString& a : *ancestors)
        if (const std::vector<int>* theirs = byName.Find(NoCaseKey(a))) rows.insert(rows.end(), theirs->begin(), theirs->end());
    // An ancestor reached by two routes adds its rows twice, and unique removes only neighbours,
    // so sorting comes first: 4, 7, 2, 4 becomes 2, 4, 7, back in table order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Only rows whose name is present apply.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return !Counts(Cell(nameColumn, r)); }),
               rows.end());
  }
  // An empty plan is stored as well, so items without rows are not worked out again.
  return plans.emplace(key, std::move(rows)).first->second;
}
}  // namespace

const std::vector<int>& EnumerationRows(CifDataBlock& dictionary, const CifString& itemName) {
  return PlanRows(dictionary, itemName, true);
}

const std::vector<int>& RangeRows(CifDataBlock& dictionary, const CifString& itemName) {
  return PlanRows(dictionary, itemName, false);
}

// ---- constructs ----

namespace {
// The anchored form adds an outer group, which would shift the group that \1 refers to. An escaped
// backslash before a digit is also reported; that costs only the fast path, not the result.
bool HasBackReference(const CifString& s) {
  for (unsigned int i = 0; i + 1 < s._length; ++i)
    if (s._text[i] == '\\' && std::isdigit(static_cast<unsigned char>(s._text[i + 1]))) return true;
  return false;
}
}  // namespace

// The index n is used unchecked and must lie within _constructs. *code is written only when a
// compiled construct fails to match.
int MatchConstruct(CifDataBlock& dictionary, int n, const CifString& text, int* code, bool* compileFailed) {
  *compileFailed = false;
  DictionaryTables& t = Tables(dictionary);
  RefreshConstructs(dictionary, t);
  CompiledConstruct*& slot = t.constructs[static_cast<std::size_t>(n)];
  if (!slot) {
    // The slot is filled before compiling, so a construct that fails is remembered as failed and
    // not compiled on each call.
    slot = new CompiledConstruct;
    const CifString& construct = dictionary._constructs._data[n];
    slot->search = new regex_t;
    if (regcomp(slot->search, construct._text, REG_EXTENDED) != 0) {
      delete slot->search;
      slot->search = nullptr;
    } else {
      slot->compiled = true;
      // The whole text matches exactly when it lies in the language of the
      // construct, which one anchored match without sub-matches decides fast.
      if (!HasBackReference(construct)) {
        // The parentheses keep an alternation whole: a|b becomes ^(a|b)$, whereas ^a|b$ would
        // anchor each branch on one side only.
        std::string anchored = "^(" + std::string(construct._text) + ")$";
        slot->whole = new regex_t;
        if (regcomp(slot->whole, anchored.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
          delete slot->whole;
          slot->whole = nullptr;
        }
      }
    }
  }
  if (!slot->compiled) {
    *compileFailed = true;
    return 0;
  }
  // regexec stops at the first zero byte, so a text with an embedded zero is neither tried against
  // the anchored form nor remembered.
  bool plain = std::strlen(text._text) == text._length;
  bool remember = plain && text._length <= CompiledConstruct::kLongestMatched;
  std::string key;
  if (remember) {
    key.assign(text._text, text._length);
    if (slot->matched.count(key)) return 1;
  }
  auto matched = [&] {
    // Once the set is full, new texts are simply not added and nothing is evicted. Failures are
    // not remembered, because they must still report a code.
    if (remember && slot->matched.size() < CompiledConstruct::kMostMatched) slot->matched.insert(std::move(key));
    return 1;
  };
  // Only success is final here; a failure goes on to the search, which supplies the length to
  // report.
  if (slot->whole && plain && regexec(slot->whole, text._text, 0, nullptr, 0) == 0) return matched();
  regmatch_t m[1];
  int rc = regexec(slot->search, text._text, 1, m, 0);
  // The match must cover the whole text. For [0-9]+ and "12a" the leftmost match has length 2
  // against 3, so the result is 0 with code 2.
  if (rc == 0 && static_cast<unsigned int>(m[0].rm_eo - m[0].rm_so) == text._length) return matched();
  *code = rc == 0 ? static_cast<int>(m[0].rm_eo - m[0].rm_so) : rc;
  return 0;
}

}  // namespace cifcheck
