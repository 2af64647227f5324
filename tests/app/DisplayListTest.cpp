/*
 * Checks order, ownership and links of two doubly linked lists, whose head is the newest entry
 * while index 0 is the oldest. Listed objects count their own destruction, which tells deletion
 * from mere removal. The display list deletes what it removes unless the object is marked as kept,
 * and the window list frees its entries but not the windows. DrawingOrder compares both link
 * directions and the count after a change, so a half-updated link fails there.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "app/TDisplayObjectList.h"
#include "app/TWindowList.h"

namespace {

// An object that counts its destruction; `kept` answers like a crystal (never
// deleted by a list).
struct Tracked : TObject {
  int* deaths;
  Tracked(int* d, uint32_t kind = FourCC("tobj"), bool kept = false) : deaths(d) {
    objectType = kind;
    deleteWithList = !kept;
  }
  ~Tracked() override { ++*deaths; }
};

// Objects from the back (oldest) to the front, walking the chain both ways.
std::vector<TObject*> DrawingOrder(TDisplayObjectList& list) {
  std::vector<TObject*> backToFront, frontToBack;
  for (TDisplayObjectEntry* e = list.GetLastEntry(); e; e = e->previous) backToFront.push_back(e->object);
  // The head is the front, so each object goes in at the start of the vector to give the same
  // back-to-front order as the other walk.
  for (TDisplayObjectEntry* e = list.displayHead; e; e = e->next) frontToBack.insert(frontToBack.begin(), e->object);
  EXPECT_EQ(backToFront, frontToBack) << "the two links disagree";
  EXPECT_EQ(int(backToFront.size()), int(list.count));
  return backToFront;
}

}  // namespace

TEST(DisplayObjectList, ReorderingExchangesObjectsBetweenEntries) {
  // Declared before the list, because the list deletes its objects when it goes and they still
  // write to the counter then.
  int deaths = 0;
  TDisplayObjectList list;
  auto* a = new Tracked(&deaths);
  auto* b = new Tracked(&deaths);
  auto* c = new Tracked(&deaths);
  list.AddObject(a);
  list.AddObject(b);
  list.AddObject(c);
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{a, b, c}));
  EXPECT_EQ(list.GetListObject(0), a);
  EXPECT_EQ(list.GetListObject(2), c);
  EXPECT_EQ(list.GetListObject(3), nullptr);
  EXPECT_EQ(list.GetListObject(-1), nullptr);
  EXPECT_EQ(list.IndexOfObject(c), 2);

  TDisplayObjectEntry* front = list.displayHead;
  // The object swaps places with the front one and those between stay put: a, b, c becomes c, b,
  // a. Moving a out and closing the gap would give b, c, a instead.
  list.BringToFront(a);
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{c, b, a}));
  EXPECT_EQ(list.displayHead, front) << "entries are never relinked";
  list.BringForward(c);
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{b, c, a}));
  list.SendBackward(b);  // already at the back
  list.BringForward(a);  // already at the front
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{b, c, a}));
  // Again a swap, now with the back: b, c, a becomes a, c, b.
  list.SendToBack(a);
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{a, c, b}));
  // An object that was not added must leave the order as it is, and its index is -1.
  Tracked stranger(&deaths);
  list.BringToFront(&stranger);
  list.SendToBack(&stranger);
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{a, c, b}));
  EXPECT_EQ(list.IndexOfObject(&stranger), -1);
  EXPECT_EQ(deaths, 0);
}

TEST(DisplayObjectList, RemovalDeletesOwnedObjectsAndSparesKeptOnes) {
  int deaths = 0;
  // Created outside the block because it outlives the list; the test deletes it itself at the end.
  Tracked* crystalLike = new Tracked(&deaths, FourCC("crys"), true);
  {
    TDisplayObjectList list;
    auto* plain = new Tracked(&deaths);
    list.AddObject(plain);
    list.AddObject(crystalLike);
    EXPECT_EQ(crystalLike->ownerList, &list);
    // A kept object is unlinked and its ownerList cleared, so it holds no pointer to a list it has
    // left.
    list.RemoveObject(crystalLike);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(crystalLike->ownerList, nullptr);
    list.RemoveObject(plain);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.displayHead, nullptr);
    // Now both sorts are in the list when it is destroyed. The plain one is the second death, and
    // the kept one is let go with ownerList null.
    list.AddObject(crystalLike);
    list.AddObject(new Tracked(&deaths));
  }  // the list's destruction spares the kept object too
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(crystalLike->ownerList, nullptr);
  delete crystalLike;
}

TEST(DisplayObjectList, RemovingAKindAtBothEndsKeepsTheMiddleLinked) {
  int deaths = 0;
  TDisplayObjectList list;
  const uint32_t doomed = FourCC("tsel");
  auto* oldest = new Tracked(&deaths, doomed);
  auto* m1 = new Tracked(&deaths);
  auto* m2 = new Tracked(&deaths);
  auto* newest = new Tracked(&deaths, doomed);
  for (TObject* o : {static_cast<TObject*>(oldest), static_cast<TObject*>(m1), static_cast<TObject*>(m2),
                     static_cast<TObject*>(newest)})
    list.AddObject(o);
  EXPECT_TRUE(list.HasObjectOfType(doomed));
  EXPECT_EQ(list.NumberOfObjectsOfType(doomed), 2);
  // Within a kind, index 0 is the newest, the opposite of GetListObject, where 0 is the oldest.
  EXPECT_EQ(list.GetObjectOfType(doomed, 0), newest);
  EXPECT_EQ(list.GetObjectOfType(doomed, 1), oldest);
  // Taking out both ends moves the head to m2 and makes m1 the last entry, with the links between
  // them intact.
  list.RemoveAllObjectsOfType(doomed);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{m1, m2}));
  EXPECT_FALSE(list.HasObjectOfType(doomed));
  list.RemoveAllObjectsOfType(FourCC("tobj"));
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.displayHead, nullptr);
}

TEST(DisplayObjectList, SelectionAndHitTestsRunNewestFirst) {
  int deaths = 0;
  TDisplayObjectList list;
  auto* under = new Tracked(&deaths);
  auto* over = new Tracked(&deaths);
  under->bounds = TRect(0, 0, 10, 10);
  over->bounds = TRect(5, 5, 20, 20);
  list.AddObject(under);
  list.AddObject(over);
  // 7, 7 lies in both rectangles, and the newer object wins because it is drawn on top.
  QPoint both(7, 7), onlyUnder(2, 2), none(50, 50);
  EXPECT_EQ(list.GetListObject(both), over);
  EXPECT_EQ(list.GetListObject(onlyUnder), under);
  EXPECT_EQ(list.GetListObject(none), nullptr);
  EXPECT_EQ(list.GetSelectedObject(), nullptr);
  list.SelectAllObjects();
  // With several objects selected the newest is returned; once it is deselected, the next older
  // one is.
  EXPECT_EQ(list.GetSelectedObject(), over);
  over->Select(false);
  EXPECT_EQ(list.GetSelectedObject(), under);
  list.DeselectAllObjects();
  EXPECT_FALSE(under->IsSelected());
  EXPECT_TRUE(list.FindObject(under));
}

TEST(DisplayObjectList, AnObjectDestroyedWhileListedLeavesTheList) {
  int deaths = 0;
  TDisplayObjectList list;
  auto* a = new Tracked(&deaths);
  auto* b = new Tracked(&deaths);
  list.AddObject(a);
  list.AddObject(b);
  // Deleted directly, not through the list, so its entry has to go as well. An entry left behind
  // would make the list delete the object again at its own end.
  delete a;
  EXPECT_EQ(DrawingOrder(list), (std::vector<TObject*>{b}));
}

TEST(WindowList, IndicesCountFromTheOldestAndWindowsAreNeverDeleted) {
  // These live on the stack, so a list that deleted its windows would free memory that was never
  // allocated.
  QWidget w1, w2, w3, stranger;
  TWindowList list;
  list.AddEntry(&w1);
  list.AddEntry(&w2);
  list.AddEntry(&w3);
  EXPECT_EQ(list.GetListObject(0), &w1);
  EXPECT_EQ(list.GetListObject(2), &w3);
  EXPECT_EQ(list.GetListObject(-1), nullptr);
  EXPECT_EQ(list.GetListObject(3), nullptr);
  list.DeleteEntry(&stranger);
  EXPECT_EQ(list.count, 3);
  list.DeleteEntry(&w2);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.GetListObject(1), &w3);
  // The head is w3 and the next entry is w1. With w2 gone from between them, the link back must
  // lead to the head again.
  EXPECT_EQ(list.head->next->previous, list.head);
  list.DeleteEntry(5);
  EXPECT_EQ(list.count, 2);
  // The higher index goes first: deleting 0 would move w3 down to 0 and leave 1 out of range.
  list.DeleteEntry(1);
  list.DeleteEntry(0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
  list.DeleteEntry(&w1);  // empty: nothing
  list.AddEntry(&w1);
}  // w1 outlives the list's entries: the destructor frees only entries
