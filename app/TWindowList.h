#pragma once
// TWindowList: the windows of the process, newest at the head, doubly linked.
// It never deletes a window. Indices count from the oldest (0 = first added).

#include <cstdint>

class QWidget;

struct TWindowEntry {
  QWidget* window = nullptr;
  TWindowEntry* previous = nullptr;  // newer
  TWindowEntry* next = nullptr;      // older
};

class TWindowList {
 public:
  int64_t count = 0;
  TWindowEntry* head = nullptr;

  TWindowList() = default;
  TWindowList(const TWindowList&) = delete;
  TWindowList& operator=(const TWindowList&) = delete;
  // Frees the entries; the windows are left alone.
  ~TWindowList();

  void AddEntry(QWidget* w);
  // Removes the first entry holding w (newest first); absent: nothing.
  void DeleteEntry(QWidget* w);
  // Index from the oldest; out of range: nothing.
  void DeleteEntry(int index);
  // Index from the oldest; null out of range.
  QWidget* GetListObject(int index);

 private:
  TWindowEntry* EntryAt(int index);
  void Remove(TWindowEntry* e);
};
