#pragma once
// TObjectList: a singly linked list of TObjects, newest at the head. An entry
// that goes away deletes its object when the object's IsDeletedWithList()
// answers true (a TCrystal answers false). Adding sets the object's ownerList,
// every removal clears it.
// Indices: GetListObject(int) counts from the oldest (0 = first added);
// RemoveObject(int) and GetObjectOfType(kind, n) count from the newest.
// core's ~TObject calls UnlinkObject through a virtual call (core does not link
// app): it never deletes; a list with its own chain (the display list) overrides it.
// Keep what core calls virtual or inline.
// The count is 32-bit: a series of 32,768 frames or more must not wrap it.
// Indexing by position keeps an oldest-first table of the entries, extended by
// every addition and rebuilt after a removal, so walking a long list by index
// (a stack's slices) is linear, not quadratic.

#include <QPoint>
#include <cstdint>
#include <vector>

#include "core/HeadList.h"
#include "core/TObject.h"

struct TObjectEntry {
  TObject* object = nullptr;
  TObjectEntry* next = nullptr;
  TObjectEntry() = default;
  // Clears the object's holding list and deletes it when it is deleted with lists.
  ~TObjectEntry() {
    next = nullptr;
    if (object) {
      object->ownerList = nullptr;
      if (object->IsDeletedWithList()) delete object;
      object = nullptr;
    }
  }
};

class TObjectList {
 public:
  int32_t count = 0;
  TObjectEntry* head = nullptr;

  TObjectList() = default;
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  virtual ~TObjectList() { RemoveAllObjects(); }

  virtual int NumberOfObjectsOfType(uint32_t kind) {
    int n = 0;
    for (TObjectEntry* e = head; e; e = e->next)
      if (e->object->GetObjectType() == kind) ++n;
    return n;
  }
  virtual void AddObject(TObject* obj) {
    TObjectEntry* e = HeadList::PushFront(head, count);
    e->object = obj;
    obj->ownerList = this;
    if (orderValid_) order_.push_back(e);
  }
  // Takes out the first entry holding obj (newest first) and deletes obj when owned.
  virtual void RemoveObject(TObject* obj) {
    if (count == 0) return;
    if (TObjectEntry* e = Unlink([obj](TObjectEntry* x) { return x->object == obj; })) delete e;
  }
  // Index from the newest; out of range: nothing.
  virtual void RemoveObject(int index) {
    if (count == 0 || index < 0 || index >= count) return;
    int i = 0;
    if (TObjectEntry* e = Unlink([&i, index](TObjectEntry*) { return i++ == index; })) delete e;
  }
  // Index from the oldest; null out of range.
  virtual TObject* GetListObject(int index) {
    if (index < 0 || index >= count) return nullptr;
    if (!orderValid_ || order_.size() != size_t(count)) RebuildOrder();
    if (size_t(index) >= order_.size()) return nullptr;
    return order_[size_t(index)]->object;
  }
  // The n-th object of the kind, newest first; null when there are fewer.
  virtual TObject* GetObjectOfType(uint32_t kind, int n = 0) {
    for (TObjectEntry* e = head; e; e = e->next)
      if (e->object->GetObjectType() == kind && n-- == 0) return e->object;
    return nullptr;
  }
  // The newest object whose InObject holds for the point.
  virtual TObject* GetListObject(QPoint& p) {
    for (TObjectEntry* e = head; e; e = e->next)
      if (e->object->InObject(p)) return e->object;
    return nullptr;
  }
  virtual bool FindObject(TObject* obj) {
    for (TObjectEntry* e = head; e; e = e->next)
      if (e->object == obj) return true;
    return false;
  }

  void RemoveAllObjects() {
    order_.clear();
    orderValid_ = false;
    while (head) {
      TObjectEntry* e = head;
      head = e->next;
      --count;
      delete e;
    }
    count = 0;
    orderValid_ = true;
  }
  void RemoveAllObjectsOfType(uint32_t kind) {
    while (TObjectEntry* e = Unlink([kind](TObjectEntry* x) { return x->object->GetObjectType() == kind; })) delete e;
  }
  TObject* GetFirstObject() { return count == 0 ? nullptr : GetListObject(count - 1); }
  TObject* GetLastObject() { return count == 0 || !head ? nullptr : head->object; }
  void DeselectAllObjects() {
    for (TObjectEntry* e = head; e; e = e->next) e->object->Select(false);
  }
  void SelectAllObjects() {
    for (TObjectEntry* e = head; e; e = e->next) e->object->Select(true);
  }
  TObject* GetSelectedObject() {
    for (TObjectEntry* e = head; e; e = e->next)
      if (e->object->IsSelected()) return e->object;
    return nullptr;
  }
  // Takes the object's entry out without deleting the object (used by ~TObject).
  virtual void UnlinkObject(TObject* obj) {
    if (TObjectEntry* e = Unlink([obj](TObjectEntry* x) { return x->object == obj; })) {
      e->object = nullptr;
      delete e;
    }
    if (obj->ownerList == this) obj->ownerList = nullptr;
  }

 protected:
  // Unlinks the first matching entry (newest first) and returns it; the object's
  // ownerList is cleared but the entry still holds the object.
  template <class Match>
  TObjectEntry* Unlink(Match match) {
    TObjectEntry* e = HeadList::Unlink(head, count, match);
    if (e) {
      orderValid_ = false;
      order_.clear();
    }
    if (e && e->object) e->object->ownerList = nullptr;
    return e;
  }

 private:
  void RebuildOrder() {
    order_.assign(size_t(count > 0 ? count : 0), nullptr);
    size_t i = order_.size();
    for (TObjectEntry* e = head; e && i > 0; e = e->next) order_[--i] = e;
    if (i != 0) order_.clear();  // the chain is shorter than the count: walk no table
    orderValid_ = i == 0;
  }

  std::vector<TObjectEntry*> order_;  // oldest first
  bool orderValid_ = true;
};
