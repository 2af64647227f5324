// Commanders and listeners: broadcast order (newest first), first-taker stop,
// message-code look-ups and unlinking on destruction.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/FourCC.h"
#include "core/TCommander.h"

namespace {

// Recorder listeners append their ids to one shared vector, so its contents show who heard a
// broadcast and in what order. A plain code arrives through DoCommand, where setting handled ends
// the round; a TMessage arrives through ListenToMessage, where a true answer is noted but the
// round goes on. Registration is held on both sides, in the commander's listeners and the
// listener's commanders, and the later tests destroy either side first to check that the other
// list is updated.
struct Recorder : TListener {
  int id;
  bool takeCode, takeMessage;
  std::vector<int>* heard;
  TCommander* leaveFrom = nullptr;  // removes itself from this commander while handling
  Recorder(TCommander* c, int i, std::vector<int>* h, bool takesCode = false, bool takesMessage = false)
      : TListener(c), id(i), takeCode(takesCode), takeMessage(takesMessage), heard(h) {}
  // The id is recorded before the answer is given, so the listener that takes a code still appears
  // in heard.
  void DoCommand(uint64_t, bool* handled) override {
    heard->push_back(id);
    *handled = takeCode;
  }
  using TListener::ListenToMessage;
  // Declaring this overload would hide the base class's others of the same name, hence the using
  // declaration above.
  bool ListenToMessage(TMessage& m) override {
    heard->push_back(id);
    // The entry goes while the commander is still walking its list, so the walk must not need that
    // entry once this call returns.
    if (leaveFrom) leaveFrom->listeners->RemoveListener(this);
    // A payload, when present, must point to an int; it counts the listeners reached.
    if (m.payload) ++*static_cast<int*>(m.payload);
    return takeMessage;
  }
};

TEST(CoreCommander, CodeBroadcastStopsAtTheFirstTaker) {
  TCommander c;
  std::vector<int> heard;
  Recorder a(&c, 1, &heard), b(&c, 2, &heard, true), d(&c, 3, &heard);
  // Newest first: 3, then 2 which takes the code; 1 never hears it.
  c.BroadCastMessage(FourCC("sRow"));
  EXPECT_EQ(heard, (std::vector<int>{3, 2}));
  EXPECT_TRUE(c.taken);
}

TEST(CoreCommander, MessageBroadcastReachesEveryone) {
  TCommander c;
  std::vector<int> heard;
  Recorder a(&c, 1, &heard), b(&c, 2, &heard, false, true), d(&c, 3, &heard);
  int row = 0;
  TMessage m(FourCC("sRow"), &row);
  c.BroadCastMessage(m);
  EXPECT_EQ(heard, (std::vector<int>{3, 2, 1}));
  // Only listener 2 takes the message, and listener 1 answers false after it, so taken must gather
  // the answers and not just keep the last one.
  EXPECT_TRUE(c.taken);
  EXPECT_EQ(row, 3);
  b.takeMessage = false;
  c.BroadCastMessage(m);
  EXPECT_FALSE(c.taken);
}

TEST(CoreCommander, EmptyCommanderTakesNothing) {
  TCommander c;
  // Set beforehand so that the checks prove a broadcast resets the flag even with nobody
  // registered.
  c.taken = true;
  c.BroadCastMessage(FourCC("sCol"));
  EXPECT_FALSE(c.taken);
  TMessage m(FourCC("sCol"));
  c.taken = true;
  c.BroadCastMessage(m);
  EXPECT_FALSE(c.taken);
  EXPECT_FALSE(c.IsAnyoneListeningToMessage(FourCC("sCol")));
}

TEST(CoreCommander, AListenerMayLeaveDuringABroadcast) {
  TCommander c;
  std::vector<int> heard;
  Recorder a(&c, 1, &heard), b(&c, 2, &heard), d(&c, 3, &heard);
  b.leaveFrom = &c;
  TMessage m(1);
  c.BroadCastMessage(m);
  // Listener 2 leaves during its own call, yet 1, which comes after it, is still reached.
  EXPECT_EQ(heard, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(c.listeners->count, 2);
  EXPECT_FALSE(c.listeners->FindListener(&b));
}

TEST(CoreCommander, LookUpsAndStatus) {
  TCommander c;
  std::vector<int> heard;
  Recorder a(&c, 1, &heard), b(&c, 2, &heard);
  EXPECT_EQ(c.listeners->GetListener(0), &b);
  EXPECT_EQ(c.listeners->GetListener(1), &a);
  EXPECT_EQ(c.listeners->GetListener(2), nullptr);
  EXPECT_EQ(c.listeners->GetListener(-1), nullptr);
  // Being registered is not enough: a listener counts for a code only after AddMessage has listed
  // it.
  EXPECT_FALSE(c.IsAnyoneListeningToMessage(FourCC("sRow")));
  a.AddMessage(FourCC("sRow"));
  EXPECT_TRUE(c.IsAnyoneListeningToMessage(FourCC("sRow")));
  EXPECT_EQ(c.GetListenerToMessage(FourCC("sRow")), &a);
  EXPECT_EQ(c.GetListenerToMessage(FourCC("sCol")), nullptr);
  bool enabled = false, marked = false;
  // The base status sets enabled for a supported code but answers false.
  EXPECT_FALSE(c.GetListenerCommandStatus(FourCC("sRow"), &enabled, &marked));
  EXPECT_TRUE(enabled);
  a.messages->RemoveMessage(FourCC("sRow"));
  EXPECT_FALSE(a.messages->SupportsMessage(FourCC("sRow")));
}

TEST(CoreCommander, DestructionUnlinksBothSides) {
  auto c1 = std::make_unique<TCommander>();
  auto c2 = std::make_unique<TCommander>();
  std::vector<int> heard;
  auto l = std::make_unique<Recorder>(c1.get(), 1, &heard);
  AddListenerToCommander(c2.get(), l.get());
  Recorder other(c1.get(), 2, &heard);
  EXPECT_EQ(l->commanders->count, 2);
  // The listener's own list is newest first too, so the commander added second is at index 0.
  EXPECT_EQ(l->commanders->GetCommander(0), c2.get());
  l.reset();
  EXPECT_EQ(c1->listeners->count, 1);
  EXPECT_EQ(c1->listeners->GetListener(0), &other);
  EXPECT_EQ(c2->listeners->count, 0);
  // This time the commander goes first; the surviving listener must drop its entry, or its own
  // destructor would later reach a deleted commander.
  c1.reset();
  EXPECT_EQ(other.commanders->count, 0);
  EXPECT_EQ(other.commanders->GetCommander(0), nullptr);
}

TEST(CoreCommander, RegisteringTwiceGivesTwoEntries) {
  TCommander c;
  std::vector<int> heard;
  {
    Recorder a(&c, 1, &heard);
    AddListenerToCommander(&c, &a);
    EXPECT_EQ(c.listeners->count, 2);
    // A bare number picks the code broadcast. The listener does not take the code, so its second
    // entry is called as well.
    c.BroadCastMessage(5);
    EXPECT_EQ(heard, (std::vector<int>{1, 1}));
  }
  EXPECT_EQ(c.listeners->count, 0);  // both entries gone with the listener
}

}  // namespace
