#pragma once
// The operations shared by the intrusive singly linked lists (listeners, commanders,
// messages, plain objects): entries are added at the head, so the newest comes first
// in every walk; removal takes the first match from the head.

namespace HeadList {

// A new default entry linked in at the head.
template <class Entry, class Count>
Entry* PushFront(Entry*& head, Count& count) {
  auto* e = new Entry;
  e->next = head;
  head = e;
  ++count;
  return e;
}

// Unlinks the first entry that matches and hands it back (null when none does).
template <class Entry, class Count, class Pred>
Entry* Unlink(Entry*& head, Count& count, Pred match) {
  Entry* prev = nullptr;
  for (Entry* e = head; e; prev = e, e = e->next) {
    if (!match(e)) continue;
    if (prev)
      prev->next = e->next;
    else
      head = e->next;
    e->next = nullptr;
    --count;
    return e;
  }
  return nullptr;
}

template <class Entry, class Count>
void FreeAll(Entry*& head, Count& count) {
  while (head) {
    Entry* n = head->next;
    delete head;
    head = n;
  }
  count = 0;
}

// The entry at `index` (0 is the newest); null out of range.
template <class Entry, class Count>
Entry* At(Entry* head, Count count, int index) {
  if (index < 0 || index >= count) return nullptr;
  Entry* e = head;
  for (int i = 0; e && i < index; ++i) e = e->next;
  return e;
}

}  // namespace HeadList
