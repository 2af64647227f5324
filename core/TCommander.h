#pragma once
// Commanders, listeners and messages: a TCommander keeps the listeners
// registered with it and offers them commands and message records; a TListener
// keeps its commanders and the codes it accepts. Both sides unlink themselves
// on destruction. Codes are 64-bit values holding a four-character code.
// The lists add at the head, so the newest registration hears a broadcast first.
// GUI thread only.

#include <cstdint>

class TCommander;
class TListener;

struct TMessage {
  uint64_t code = 0;
  void* payload = nullptr;  // may be null; valid only during the broadcast
  TMessage() = default;
  TMessage(uint64_t c, void* p = nullptr) : code(c), payload(p) {}
};

struct TListenerEntry {
  TListener* listener = nullptr;
  TListenerEntry* next = nullptr;
};
struct TCommanderEntry {
  TCommander* commander = nullptr;
  TCommanderEntry* next = nullptr;
};
struct TMessageEntry {
  uint64_t code = 0;
  TMessageEntry* next = nullptr;
};

class TListenerList {
 public:
  int16_t count = 0;
  TListenerEntry* head = nullptr;
  TListenerList() = default;
  TListenerList(const TListenerList&) = delete;
  TListenerList& operator=(const TListenerList&) = delete;
  ~TListenerList();
  TListenerEntry* AddListener(TListener* l);
  void RemoveListener(TListener* l);
  TListener* GetListener(int index) const;
  bool FindListener(TListener* l) const;
};

class TCommanderList {
 public:
  int16_t count = 0;
  TCommanderEntry* head = nullptr;
  TCommanderList() = default;
  TCommanderList(const TCommanderList&) = delete;
  TCommanderList& operator=(const TCommanderList&) = delete;
  ~TCommanderList();
  TCommanderEntry* AddCommander(TCommander* c);
  void RemoveCommander(TCommander* c);
  TCommander* GetCommander(int index) const;
  bool FindCommander(TCommander* c) const;
};

class TMessageList {
 public:
  int16_t count = 0;
  TMessageEntry* head = nullptr;
  TMessageList() = default;
  TMessageList(const TMessageList&) = delete;
  TMessageList& operator=(const TMessageList&) = delete;
  ~TMessageList();
  TMessageEntry* AddMessage(uint64_t code);
  void RemoveMessage(uint64_t code);
  bool SupportsMessage(uint64_t code) const;
};

class TCommander {
 public:
  TListenerList* listeners;
  bool taken = false;

  TCommander();
  TCommander(const TCommander&) = delete;
  TCommander& operator=(const TCommander&) = delete;
  ~TCommander();

  void RemoveAllListeners();
  // Offers the code from the head on; stops at the first taker and sets `taken`.
  void BroadCastMessage(uint64_t code);
  // Every listener sees the message; `taken` when any accepted it.
  void BroadCastMessage(TMessage& message);
  bool GetListenerCommandStatus(uint64_t code, bool* enabled, bool* marked);
  TListener* GetListenerToMessage(uint64_t code);
  bool IsAnyoneListeningToMessage(uint64_t code);
};

class TListener {
 public:
  TCommanderList* commanders = nullptr;  // owned
  TMessageList* messages = nullptr;      // owned

  explicit TListener(TCommander* commander = nullptr);
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;
  // Not virtual: classes deriving from it are deleted through their own type.
  ~TListener();

  virtual void DoCommand(uint64_t code, bool* handled) { *handled = false; }
  virtual bool GetCommandStatus(uint64_t code, bool* enabled, bool* marked);
  virtual bool GetCommandStatus(TMessage& message, bool* enabled, bool* marked) {
    return GetCommandStatus(message.code, enabled, marked);
  }
  virtual bool ListenToMessage(TMessage&) { return false; }

  // Non-virtual: DoCommand with handled first false; returns handled.
  bool ListenToMessage(uint64_t code);
  // Adds a code to the accepted messages (creating the list on first use).
  void AddMessage(uint64_t code);
  void NotifyCommandersOfRemoval();
};

void AddListenerToCommander(TCommander* commander, TListener* listener);
