// Placeholder bodies of the dictionary, check, relation, editing and join
// members, so that the library links while their real bodies are written.
// Each placeholder is neutral: it records nothing and changes nothing, except
// InsertRows, which moves a category's rows into the block without any check,
// so that reading works end to end in the meantime.
// Delete a placeholder here when its real body lands.

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"

// ---- CifCategory ----

void CifCategory::AddEsdDataItem(CifDataBlock*, CifDataBlock*, const CifString*, int) {}
void CifCategory::CheckKeys(CifCategory*, const ReVarCifArray<CifString>*, CifDataBlock*, int) {}
void CifCategory::AddImplicitItem(CifDataBlock*, CifDataBlock*, const char*, CifString, int) {}
int CifCategory::CheckDictionaryVersion(CifDataItem*, CifDataBlock*, const CifString*, int) { return 1; }
void CifCategory::JoinConditionCalculation(CifJoin*) {}
int CifCategory::JoinComparsion(int, ReVarCifArray<CifString>*, CifJoinCondition*) { return 0; }
// Sets *row to -1 and reports kCifNoRow without writing through the first argument, so a caller
// has to look at the result before using the pointer it passed.
int CifCategory::GetItemValue(CifItemValue**, CifString, CifJoin*, int, int* row) {
  if (row) *row = -1;
  return kCifNoRow;
}
int CifCategory::GetItemValue(CifString**, CifString, CifJoin*, int, int* row) {
  if (row) *row = -1;
  return kCifNoRow;
}

// ---- CifDataBlock: dictionary name index ----

ReVarCifArray<CifString>* CifDataBlock::GetParentsName(CifString) { return nullptr; }
ReVarCifArray<CifString>* CifDataBlock::GetChildrenName(CifString) { return nullptr; }
void CifDataBlock::BuildNameAttributes() {}
void CifDataBlock::GetNameItemInfo(CifString, ReVarCifArray<CifString>*, int) {}
void CifDataBlock::GetNameStructureInfo(CifString, ReVarCifArray<CifString>*, int) {}
void CifDataBlock::GetNameItemDefaultValue(CifString, int) {}
void CifDataBlock::GetNameItemAliasName(CifString, int) {}

// ---- CifDataBlock: dictionary item information ----

void CifDataBlock::GetItemInfo(CifDataItem*) {}
// Treats the given name as the item name: *out receives *name as it is. If either pointer is null
// nothing is copied, and out is returned either way, possibly null.
CifString* CifDataBlock::GetItemNameFromAlias(CifString* name, CifString* out) {
  if (out && name) *out = *name;
  return out;
}
CifItemValue* CifDataBlock::GetItemDefaultValue(CifString) { return nullptr; }
CifAlias* CifDataBlock::GetItemAliasName(int, int, const CifString*, const CifString*) { return nullptr; }
int CifDataBlock::GetIdOrItemKeyword(CifString, const char*, CifString*) { return kCifNoCategory; }
void CifDataBlock::GetItemStructureInfo(CifDataItem*, CifString) {}
CifString* CifDataBlock::GetDictionaryTitle() { return nullptr; }
CifString* CifDataBlock::GetDictionaryVersion() { return nullptr; }

// ---- CifDataBlock: relations ----

int CifDataBlock::AddLinkParentsAndChildren(CifDataBlock*, int, int) { return 0; }
void CifDataBlock::BuildParentsChildrenLinkList(CifDataBlock*) {}
void CifDataBlock::BuildDependentItems(CifDataBlock*) {}
void CifDataBlock::BuildRelatedItems(CifDataBlock*) {}

// ---- CifDataBlock: value checks ----

void CifDataBlock::CheckDataBlock(CifDataBlock*, int) {}
// Accepts every value without looking at it. The three checks that follow also return 1, so a 1 is
// no proof that a value was compared with anything.
int CifDataBlock::VerifyItemValue(CifDataBlock*, CifItemValue*, int, int, int) { return 1; }
int CifDataBlock::ItemValueConstructCheck(CifDataBlock*, CifItemValue*, int, int, int) { return 1; }
int CifDataBlock::ItemValueInEnumerationList(CifDataBlock*, ReVarCifArray<CifString>*, const CifItemValue*, int, int,
                                             int) {
  return 1;
}
int CifDataBlock::ItemValueInItemRange(CifDataBlock*, ReVarCifArray<CifString>*, double, int, int, int) { return 1; }
void CifDataBlock::BuildItemTypeListConstruct() {}

// ---- CifDataBlock: structural checks ----

void CifDataBlock::DeleteDuplicateRows() {}
int CifDataBlock::ItemValueExist(const CifItemValue*, int, int) { return 1; }
int CifDataBlock::ItemValueExist(const CifItemValue*, const char*, const char*) { return 1; }
void CifDataBlock::CheckParentsChildrenRelation() {}
int CifDataBlock::ItemValueInParents(const CifItemValue*, int, int) { return 1; }
int CifDataBlock::GetMandatoryCode(CifString, CifItemValue**) { return kCifNoRow; }
void CifDataBlock::CheckIdAndItemColumns(CifDataBlock*) {}

// ---- CifDataBlock: editing ----

void CifDataBlock::InsertRows(CifDataBlock*, CifCategory* category, int, int) {
  // A category without items is dropped here, so the block does not gain even an empty category of
  // that name. The unnamed arguments have no effect.
  if (!category || category->_items._count == 0) return;
  int n = static_cast<int>(_categories._count);
  int pos = GetInsertIndex(category->_categoryName._text);
  // pos is an insert position and may equal n, as it does in an empty block, so the bound is
  // tested before _categories[pos] is read. A name that differs only in case joins the existing
  // category.
  if (pos < n && CompareNoCase(_categories[pos]._categoryName, category->_categoryName) == 0) {
    CifCategory& target = _categories[pos];
    // Counted before anything is appended: this is the row at which the incoming values begin, and
    // a later count could include some of them.
    int rows = target.CountRows();
    for (unsigned int i = 0; i < category->_items._count; ++i) {
      CifDataItem& in = category->_items[i];
      int j = target.GetIndex(in._keyword._text);
      if (j < 0) {
        // A column new to target first gets one filler per existing row, so that its incoming
        // values line up with those of the other columns. With 2 rows in target, the first
        // incoming value lands at index 2.
        CifDataItem fresh;
        fresh.CopyHeader(in);
        CifItemValue none(1, 1, 1);
        for (int r = 0; r < rows; ++r) fresh.AppendItemValue(&none);
        target._items.Append(fresh);
        j = static_cast<int>(target._items._count) - 1;
      }
      // Bound only now, by index, because the Append above may move the items.
      CifDataItem& out = target._items[j];
      for (unsigned int r = 0; r < in._itemValues._count; ++r) out.AppendItemValue(&in._itemValues[r]);
    }
    // Columns that category did not bring are still short. If target had a and b with 2 rows and
    // category brings b and c with 1, then b and c hold 3 values and a gets one filler to reach a
    // total of 3.
    int total = target.CountRows();
    CifItemValue none(1, 1, 1);
    for (unsigned int i = 0; i < target._items._count; ++i)
      while (target._items[i].ValueCount() < total) target._items[i].AppendItemValue(&none);
    return;
  }
  CifCategory copy(*category);
  // n is the number of categories before the insert, so _order records arrival while pos gives the
  // place in the list: a fourth category put at pos 1 gets _order 3. Setting it on the copy leaves
  // the caller's category as it was.
  copy._order = n;
  _categories.InsertAt(static_cast<unsigned int>(pos), &copy, 1);
}
// The InsertItemValue, DeleteItemValue and UpdateItemValue overloads all report kCifNoCategory and
// leave the block unchanged.
int CifDataBlock::InsertItemValue(CifDataBlock*, CifItemValue*, int, int, int, int, int) { return kCifNoCategory; }
int CifDataBlock::InsertItemValue(CifDataBlock*, CifItemValue*, CifString, CifString, int, int, int) {
  return kCifNoCategory;
}
int CifDataBlock::DeleteItemValue(int, int, int, int) { return kCifNoCategory; }
int CifDataBlock::DeleteItemValue(CifString, CifString, int, int) { return kCifNoCategory; }
int CifDataBlock::CheckChildrenItemValueBeforeDelete(int, int, int, int) { return 0; }
int CifDataBlock::UpdateItemValue(CifDataBlock*, CifItemValue*, int, int, int, int) { return kCifNoCategory; }
int CifDataBlock::UpdateItemValue(CifDataBlock*, CifItemValue*, CifString, CifString, int, int) {
  return kCifNoCategory;
}
void CifDataBlock::Merge(CifDataBlock*, CifDataBlock*) {}

// ---- CifDataBlock: joins ----

CifCategory* CifDataBlock::GetItemAttribute(const CifItemValue*, CifString, CifString, CifString) { return nullptr; }
// Returns null, as GetItemAttribute and Join do, so a caller has to test the result before reading
// it.
CifCategory* CifDataBlock::JoinTable(CifJoin*) { return nullptr; }
CifCategory* CifDataBlock::Join(CifJoin*) { return nullptr; }
