/*
 * Links commanders, which send out command codes and message records, to listeners, which act on
 * them. Each link is held twice, as an entry in the commander's listener list and one in the
 * listener's commander list, and AddListenerToCommander writes both. Whichever side is destroyed
 * first walks its own list and takes itself out of the other's. The lists own their entries but
 * not the commanders or listeners these point to.
 */
#include "core/TCommander.h"

#include "core/HeadList.h"

using HeadList::At;
using HeadList::FreeAll;
using HeadList::PushFront;
using HeadList::Unlink;

TListenerList::~TListenerList() { FreeAll(head, count); }
TListenerEntry* TListenerList::AddListener(TListener* l) {
  TListenerEntry* e = PushFront(head, count);
  e->listener = l;
  return e;
}
void TListenerList::RemoveListener(TListener* l) {
  delete Unlink(head, count, [l](TListenerEntry* e) { return e->listener == l; });
}
// Index 0 is the newest entry: after adding A and then B, 0 gives B, 1 gives A and 2 gives null.
TListener* TListenerList::GetListener(int index) const {
  TListenerEntry* e = At(head, count, index);
  return e ? e->listener : nullptr;
}
bool TListenerList::FindListener(TListener* l) const {
  for (TListenerEntry* e = head; e; e = e->next)
    if (e->listener == l) return true;
  return false;
}

TCommanderList::~TCommanderList() { FreeAll(head, count); }
TCommanderEntry* TCommanderList::AddCommander(TCommander* c) {
  TCommanderEntry* e = PushFront(head, count);
  e->commander = c;
  return e;
}
void TCommanderList::RemoveCommander(TCommander* c) {
  delete Unlink(head, count, [c](TCommanderEntry* e) { return e->commander == c; });
}
TCommander* TCommanderList::GetCommander(int index) const {
  TCommanderEntry* e = At(head, count, index);
  return e ? e->commander : nullptr;
}
bool TCommanderList::FindCommander(TCommander* c) const {
  for (TCommanderEntry* e = head; e; e = e->next)
    if (e->commander == c) return true;
  return false;
}

TMessageList::~TMessageList() { FreeAll(head, count); }
TMessageEntry* TMessageList::AddMessage(uint64_t code) {
  TMessageEntry* e = PushFront(head, count);
  e->code = code;
  return e;
}
void TMessageList::RemoveMessage(uint64_t code) {
  delete Unlink(head, count, [code](TMessageEntry* e) { return e->code == code; });
}
bool TMessageList::SupportsMessage(uint64_t code) const {
  if (count == 0) return false;
  for (TMessageEntry* e = head; e; e = e->next)
    if (e->code == code) return true;
  return false;
}

// ---- TCommander

TCommander::TCommander() : listeners(new TListenerList) {}

// The back links must go first: they are reached through the listener list, which
// RemoveAllListeners empties without touching the listeners' own lists.
TCommander::~TCommander() {
  for (TListenerEntry* e = listeners->head; e; e = e->next)
    if (e->listener && e->listener->commanders) e->listener->commanders->RemoveCommander(this);
  RemoveAllListeners();
  delete listeners;
  listeners = nullptr;
}

void TCommander::RemoveAllListeners() {
  if (listeners) FreeAll(listeners->head, listeners->count);
}

// The walks fetch the next entry before calling out, so a listener may remove
// itself from this commander while it handles the broadcast.
void TCommander::BroadCastMessage(uint64_t code) {
  taken = false;
  for (TListenerEntry* e = listeners->head; e;) {
    TListenerEntry* next = e->next;
    // The newest listener is asked first, and the first to return true ends the walk, so older
    // ones never hear the code.
    if (e->listener->ListenToMessage(code)) {
      taken = true;
      return;
    }
    e = next;
  }
}

void TCommander::BroadCastMessage(TMessage& message) {
  taken = false;
  for (TListenerEntry* e = listeners->head; e;) {
    TListenerEntry* next = e->next;
    // Unlike a plain code, a message record goes on to the remaining listeners after one has taken
    // it.
    if (e->listener->ListenToMessage(message)) taken = true;
    e = next;
  }
}

bool TCommander::GetListenerCommandStatus(uint64_t code, bool* enabled, bool* marked) {
  for (TListenerEntry* e = listeners->head; e; e = e->next)
    if (e->listener->GetCommandStatus(code, enabled, marked)) return true;
  return false;
}

// Goes by the codes listeners have declared through AddMessage and calls no handler; a broadcast,
// in contrast, does not consult those lists.
TListener* TCommander::GetListenerToMessage(uint64_t code) {
  for (TListenerEntry* e = listeners->head; e; e = e->next)
    if (e->listener->messages && e->listener->messages->SupportsMessage(code)) return e->listener;
  return nullptr;
}

bool TCommander::IsAnyoneListeningToMessage(uint64_t code) { return GetListenerToMessage(code) != nullptr; }

// ---- TListener

TListener::TListener(TCommander* commander) {
  if (commander) AddListenerToCommander(commander, this);
}

TListener::~TListener() {
  NotifyCommandersOfRemoval();
  delete messages;
  messages = nullptr;
}

bool TListener::GetCommandStatus(uint64_t code, bool* enabled, bool*) {
  // Declaring a code enables it, yet the result stays false, so GetListenerCommandStatus goes on
  // to ask the other listeners. An undeclared code leaves the caller's flags as they were.
  if (messages && messages->SupportsMessage(code)) *enabled = true;
  return false;
}

bool TListener::ListenToMessage(uint64_t code) {
  // A DoCommand that leaves the flag alone counts as not handled, and the broadcast moves on.
  bool handled = false;
  DoCommand(code, &handled);
  return handled;
}

void TListener::AddMessage(uint64_t code) {
  if (!messages) messages = new TMessageList;
  messages->AddMessage(code);
}

void TListener::NotifyCommandersOfRemoval() {
  if (!commanders) return;
  // RemoveListener changes the commander's list, not the one walked here, so e->next stays valid.
  for (TCommanderEntry* e = commanders->head; e; e = e->next)
    if (e->commander && e->commander->listeners) e->commander->listeners->RemoveListener(this);
  delete commanders;
  commanders = nullptr;
}

// Neither pointer may be null. Linking the same pair twice stores two entries on each side.
void AddListenerToCommander(TCommander* commander, TListener* listener) {
  if (!commander->listeners) commander->listeners = new TListenerList;
  commander->listeners->AddListener(listener);
  if (!listener->commanders) listener->commanders = new TCommanderList;
  listener->commanders->AddCommander(commander);
}
