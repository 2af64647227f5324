/*
 * Keeps the window list by leaving links and count to the TwoWayList templates; the entries those
 * templates allocate are freed here.
 */
#include "app/TWindowList.h"

#include "app/TwoWayList.h"

TWindowList::~TWindowList() {
  while (head) {
    TWindowEntry* e = head;
    // Read before the delete, since e is gone afterwards.
    head = e->next;
    delete e;
  }
  count = 0;
}

void TWindowList::AddEntry(QWidget* w) {
  TwoWayList::PushFront(head, count)->window = w;
}

void TWindowList::Remove(TWindowEntry* e) {
  TwoWayList::Unlink(head, count, e);
  delete e;
}

void TWindowList::DeleteEntry(QWidget* w) {
  if (count == 0) return;
  // The return ends the walk at once, because Remove has freed e and e->next may no longer be
  // read.
  for (TWindowEntry* e = head; e; e = e->next)
    if (e->window == w) return Remove(e);
}

TWindowEntry* TWindowList::EntryAt(int index) {
  return TwoWayList::AtFromOldest(head, count, index);
}

void TWindowList::DeleteEntry(int index) {
  if (TWindowEntry* e = EntryAt(index)) Remove(e);
}

QWidget* TWindowList::GetListObject(int index) {
  TWindowEntry* e = EntryAt(index);
  return e ? e->window : nullptr;
}
