#pragma once
// The operations shared by the doubly linked lists of this folder (display
// objects, windows): entries have `previous` (newer) and `next` (older), the
// head is the newest entry.

namespace TwoWayList {

// A new default entry linked in at the head.
template <class Entry, class Count>
Entry* PushFront(Entry*& head, Count& count) {
  auto* e = new Entry;
  e->next = head;
  if (head) head->previous = e;
  head = e;
  ++count;
  return e;
}

// Unlinks the entry from its neighbours and the head (not freed); an emptied
// list has a null head and a count of 0.
template <class Entry, class Count>
void Unlink(Entry*& head, Count& count, Entry* e) {
  if (e->previous)
    e->previous->next = e->next;
  else
    head = e->next;
  if (e->next) e->next->previous = e->previous;
  e->previous = e->next = nullptr;
  if (--count <= 0) {
    count = 0;
    head = nullptr;
  }
}

// The entry at `index` counted from the oldest; null out of range.
template <class Entry, class Count>
Entry* AtFromOldest(Entry* head, Count count, int index) {
  if (index < 0 || index >= count) return nullptr;
  Count fromNewest = count - 1 - index;
  Entry* e = head;
  while (e && fromNewest-- > 0) e = e->next;
  return e;
}

}  // namespace TwoWayList
