#include "app/TWindowList.h"

TWindowList::~TWindowList() {
  while (head) {
    TWindowEntry* e = head;
    head = e->next;
    delete e;
  }
  count = 0;
}

void TWindowList::AddEntry(QWidget* w) {
  auto* e = new TWindowEntry;
  e->window = w;
  e->next = head;
  if (head) head->previous = e;
  head = e;
  ++count;
}

void TWindowList::Remove(TWindowEntry* e) {
  if (e->previous)
    e->previous->next = e->next;
  else
    head = e->next;
  if (e->next) e->next->previous = e->previous;
  delete e;
  if (--count <= 0) {
    count = 0;
    head = nullptr;
  }
}

void TWindowList::DeleteEntry(QWidget* w) {
  if (count == 0) return;
  for (TWindowEntry* e = head; e; e = e->next)
    if (e->window == w) return Remove(e);
}

TWindowEntry* TWindowList::EntryAt(int index) {
  if (index < 0 || index >= count) return nullptr;
  int64_t fromNewest = count - 1 - index;
  TWindowEntry* e = head;
  while (e && fromNewest-- > 0) e = e->next;
  return e;
}

void TWindowList::DeleteEntry(int index) {
  if (TWindowEntry* e = EntryAt(index)) Remove(e);
}

QWidget* TWindowList::GetListObject(int index) {
  TWindowEntry* e = EntryAt(index);
  return e ? e->window : nullptr;
}
