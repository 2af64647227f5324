/*
 * Keeps a window's objects in a chain that runs from the front (displayHead) to the back, and
 * deletes those that belong to the list. Adding and unlinking go through TwoWayList, which works
 * on displayHead and count together; index lookups rely on count matching the chain. An object
 * leaves either by RemoveObject(), which may delete it, or by UnlinkObject(), which never does.
 * Searches by place, kind or selection start at the front, while indices count from the back.
 */
#include "app/TDisplayObjectList.h"

#include "app/TwoWayList.h"

TDisplayObjectEntry::~TDisplayObjectEntry() {
  previous = next = nullptr;
  if (object) {
    // Cleared before the delete, so that the object's destructor has no list to call
    // UnlinkObject() on while this entry is being destroyed.
    object->ownerList = nullptr;
    if (object->IsDeletedWithList()) delete object;
    object = nullptr;
  }
}

TDisplayObjectList::~TDisplayObjectList() { RemoveAllObjects(); }

int TDisplayObjectList::NumberOfObjectsOfType(uint32_t kind) {
  int n = 0;
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next)
    if (e->object->GetObjectType() == kind) ++n;
  return n;
}

void TDisplayObjectList::AddObject(TObject* obj) {
  TwoWayList::PushFront(displayHead, count)->object = obj;
  obj->ownerList = this;
}

void TDisplayObjectList::Unlink(TDisplayObjectEntry* e) { TwoWayList::Unlink(displayHead, count, e); }

void TDisplayObjectList::RemoveObject(TObject* obj) {
  if (count == 0) return;
  if (TDisplayObjectEntry* e = GetObjectEntry(obj)) {
    Unlink(e);
    delete e;  // clears the holding list, deletes the object when owned
  }
}

void TDisplayObjectList::UnlinkObject(TObject* obj) {
  if (TDisplayObjectEntry* e = GetObjectEntry(obj)) {
    Unlink(e);
    // The object is detached first, because the entry's destructor would otherwise delete it,
    // possibly a second time when the call comes from ~TObject.
    e->object = nullptr;
    delete e;
  }
  // Needed here because the entry's destructor no longer sees the object. obj must not be null.
  if (obj->ownerList == this) obj->ownerList = nullptr;
}

void TDisplayObjectList::RemoveAllObjects() {
  while (displayHead) {
    TDisplayObjectEntry* e = displayHead;
    // The head moves on before the entry is deleted, so the chain never starts at a dead entry.
    displayHead = e->next;
    if (displayHead) displayHead->previous = nullptr;
    delete e;
  }
  count = 0;
}

void TDisplayObjectList::RemoveAllObjectsOfType(uint32_t kind) {
  TDisplayObjectEntry* e = displayHead;
  while (e) {
    // Read now, since e may be deleted below.
    TDisplayObjectEntry* older = e->next;
    if (e->object->GetObjectType() == kind) {
      Unlink(e);
      delete e;
    }
    e = older;
  }
}

TObject* TDisplayObjectList::GetListObject(int index) {
  TDisplayObjectEntry* e = TwoWayList::AtFromOldest(displayHead, count, index);
  return e ? e->object : nullptr;
}

// n counts matches from the newest, so 0 gives the frontmost object of that kind and 1 the one
// behind it. The kind is tested first, so n falls only on a match.
TObject* TDisplayObjectList::GetObjectOfType(uint32_t kind, int n) {
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next)
    if (e->object->GetObjectType() == kind && n-- == 0) return e->object;
  return nullptr;
}

TObject* TDisplayObjectList::GetListObject(QPoint& p) {
  // Going from the front, the topmost of several overlapping objects is the one found.
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next)
    if (e->object->InObject(p)) return e->object;
  return nullptr;
}

bool TDisplayObjectList::FindObject(TObject* obj) { return GetObjectEntry(obj) != nullptr; }

void TDisplayObjectList::DeselectAllObjects() {
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next) e->object->Select(false);
}

void TDisplayObjectList::SelectAllObjects() {
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next) e->object->Select(true);
}

TObject* TDisplayObjectList::GetSelectedObject() {
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next)
    if (e->object->IsSelected()) return e->object;
  return nullptr;
}

int TDisplayObjectList::IndexOfObject(TObject* obj) {
  int fromNewest = 0;
  // With three objects the newest gives 3 - 1 - 0 = 2 and the oldest 0, the same numbering
  // GetListObject(int) takes.
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next, ++fromNewest)
    if (e->object == obj) return count - 1 - fromNewest;
  return -1;
}

TDisplayObjectEntry* TDisplayObjectList::GetObjectEntry(TObject* obj) {
  for (TDisplayObjectEntry* e = displayHead; e; e = e->next)
    if (e->object == obj) return e;
  return nullptr;
}

TDisplayObjectEntry* TDisplayObjectList::GetLastEntry() {
  TDisplayObjectEntry* e = displayHead;
  while (e && e->next) e = e->next;
  return e;
}

bool TDisplayObjectList::HasObjectOfType(uint32_t kind) { return GetObjectOfType(kind, 0) != nullptr; }

// Swaps only the objects, so an entry pointer held by a caller stays valid but may now hold
// another object. Null or equal entries are accepted and change nothing.
void TDisplayObjectList::Exchange(TDisplayObjectEntry* a, TDisplayObjectEntry* b) {
  if (!a || !b || a == b) return;
  TObject* t = a->object;
  a->object = b->object;
  b->object = t;
}

// This is a swap, not a shift: with A, B, C from front to back, bringing C to the front gives C,
// B, A.
void TDisplayObjectList::BringToFront(TObject* obj) { Exchange(GetObjectEntry(obj), displayHead); }

void TDisplayObjectList::SendToBack(TObject* obj) {
  if (TDisplayObjectEntry* e = GetObjectEntry(obj)) Exchange(e, GetLastEntry());
}

void TDisplayObjectList::BringForward(TObject* obj) {
  // The front entry has no previous one, so Exchange() gets null and the order stays.
  if (TDisplayObjectEntry* e = GetObjectEntry(obj)) Exchange(e, e->previous);
}

void TDisplayObjectList::SendBackward(TObject* obj) {
  if (TDisplayObjectEntry* e = GetObjectEntry(obj)) Exchange(e, e->next);
}
