#pragma once
// TDisplayObjectList: a window's drawable objects in drawing order, a doubly
// linked chain whose head (the newest entry) is the front, drawn last; the
// oldest entry is the back, drawn first. It shares the count of TObjectList but
// keeps its own chain; the base chain stays empty. Entries delete their object
// when the object's IsDeletedWithList() says so (a crystal never is).
// Indices of GetListObject(int) and IndexOfObject count from the oldest.
// Reordering moves objects between entries and never relinks entries.

#include <QPoint>
#include <cstdint>

#include "core/TObjectList.h"

struct TDisplayObjectEntry {
  TObject* object = nullptr;
  TDisplayObjectEntry* previous = nullptr;  // the next newer entry
  TDisplayObjectEntry* next = nullptr;      // the next older entry
  TDisplayObjectEntry() = default;
  TDisplayObjectEntry(const TDisplayObjectEntry&) = delete;
  TDisplayObjectEntry& operator=(const TDisplayObjectEntry&) = delete;
  // Clears the object's holding list and deletes it when it is deleted with lists.
  ~TDisplayObjectEntry();
};

class TDisplayObjectList : public TObjectList {
 public:
  TDisplayObjectEntry* displayHead = nullptr;  // newest, the front

  TDisplayObjectList() = default;
  ~TDisplayObjectList() override;

  int NumberOfObjectsOfType(uint32_t kind) override;
  void AddObject(TObject* obj) override;
  void RemoveObject(TObject* obj) override;
  using TObjectList::RemoveObject;
  TObject* GetListObject(int index) override;
  TObject* GetObjectOfType(uint32_t kind, int n = 0) override;
  TObject* GetListObject(QPoint& p) override;
  bool FindObject(TObject* obj) override;
  // Called by ~TObject: takes the entry out without deleting the object.
  void UnlinkObject(TObject* obj) override;

  // These hide the base versions, which walk the base chain.
  void RemoveAllObjects();
  void RemoveAllObjectsOfType(uint32_t kind);
  void DeselectAllObjects();
  void SelectAllObjects();
  TObject* GetSelectedObject();

  int IndexOfObject(TObject* obj);
  TDisplayObjectEntry* GetObjectEntry(TObject* obj);
  TDisplayObjectEntry* GetLastEntry();  // the oldest entry, the back
  bool HasObjectOfType(uint32_t kind);

  void BringToFront(TObject* obj);
  void SendToBack(TObject* obj);
  void BringForward(TObject* obj);
  void SendBackward(TObject* obj);

 private:
  // Unlinks the entry from both neighbours and the head; count - 1.
  void Unlink(TDisplayObjectEntry* e);
  static void Exchange(TDisplayObjectEntry* a, TDisplayObjectEntry* b);
};
