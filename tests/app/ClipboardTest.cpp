/*
 * Puts counted or painted objects on the two global clipboards, gClipBoard for one object and
 * gAtomClipboard for atoms, and reads back deletion counts, pictures, windows and the desktop
 * clipboard. Because both are global, the fixture empties them before and after each test. An
 * object passed to AddObjectToClipBoard belongs to the clipboard from then on, so no test deletes
 * it. What comes out is the test's to free: the windows DisplayClipboard opens and the lists and
 * atoms Paste returns.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <deque>

#include "app/TClipboard.h"
#include "app/TDisplayObjectList.h"
#include "app/TWindow.h"
#include "app/TWindowList.h"
#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "image/TImage.h"
#include "core/TObjectList.h"
#include "crystal/TCrystal.h"
#include "tests/common/TestSupport.h"

namespace {

// An object that paints its bounds in one colour and notes its deletion.
class Patch : public TObject {
 public:
  QColor colour;
  int* deleted;
  // The kind is a parameter so that a Patch can pass for a crystal by its type code alone.
  Patch(TRect r, QColor c, int* d, uint32_t kind = FourCC("tobj")) : colour(c), deleted(d) {
    bounds = r;
    objectType = kind;
  }
  ~Patch() override {
    if (deleted) ++*deleted;
  }
  void Draw(QPainter& p) override {
    // A QRect made from two points includes both of them, while bounds excludes its right and
    // bottom edge, hence the - 1: bounds 0, 0, 4, 4 fill pixels 0 to 3 each way.
    p.fillRect(QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right - 1, bounds.bottom - 1)), colour);
  }
  using TObject::Draw;
};

TAtom AtomOf(int z, double x, double y, double zc) {
  TAtom a;
  a.atomicNumber = int16_t(z);
  // chemsymb starts at hydrogen in entry 0, so z = 26 reads entry 25, Fe. z must be at least 1.
  a.symbol = chemsymb[z - 1];
  a.x = x;
  a.y = y;
  a.z = zc;
  return a;
}

QString ClipboardPasteLabelText() {
  QString label;
  ClipboardPasteLabel(&label);
  return label;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Adding null deletes the held copy and leaves the clipboard empty.
    gClipBoard->AddObjectToClipBoard(nullptr);
    gAtomClipboard.Clear();
  }
  void TearDown() override {
    gClipBoard->AddObjectToClipBoard(nullptr);
    gAtomClipboard.Clear();
    // The desktop test leaves this global flag true, and a later test would otherwise start from
    // that.
    gClipBoardIsConverted = false;
  }
  // A deletion counter that outlives the copy TearDown's clearing deletes: a
  // test's own local is gone by then.
  int& Counter() { return counters.emplace_back(0); }
  // A deque does not move its elements when it grows at the end, so a pointer to an earlier
  // counter stays valid after another Counter() call. A vector could reallocate and leave it
  // dangling.
  std::deque<int> counters;
};

}  // namespace

// The clipboard owns its copies: each one it replaces is deleted, a crystal
// too (the object list alone would keep a crystal alive and leak it).
TEST_F(ClipboardTest, HoldsOnlyTheLastObjectAndDeletesEveryReplacedCopy) {
  int& deleted = Counter();
  auto* first = new Patch(TRect(0, 0, 10, 10), Qt::red, &deleted);
  gClipBoard->AddObjectToClipBoard(first);
  EXPECT_EQ(gClipBoard->ClipObject(), first);
  auto* second = new Patch(TRect(0, 0, 10, 10), Qt::blue, &deleted);
  gClipBoard->AddObjectToClipBoard(second);
  EXPECT_EQ(deleted, 1) << "the first copy is deleted";
  EXPECT_EQ(gClipBoard->objects->count, 1);
  EXPECT_EQ(gClipBoard->ClipObject(), second);

  auto* crystalLike = new Patch(TRect(0, 0, 10, 10), Qt::blue, &deleted, FourCC("crys"));
  crystalLike->deleteWithList = false;  // a crystal's ownership answer
  gClipBoard->AddObjectToClipBoard(crystalLike);
  EXPECT_EQ(deleted, 2);
  auto* last = new Patch(TRect(0, 0, 10, 10), Qt::green, &deleted);
  gClipBoard->AddObjectToClipBoard(last);
  EXPECT_EQ(deleted, 3) << "the crystal copy is deleted as well";
  EXPECT_EQ(gClipBoard->objects->count, 1);
  EXPECT_EQ(gClipBoard->ClipObject(), last);
}

// A real crystal copy, as a crystal window's Copy makes it: replaced by the
// next copy or shown by Display, it goes (the leak check sees it otherwise).
TEST_F(ClipboardTest, CrystalCopiesGoWhenReplacedOrDisplayed) {
  struct CountedCrystal : TCrystal {
    int* deleted;
    explicit CountedCrystal(int* d) : deleted(d) { bounds = TRect(0, 0, 20, 10); }
    ~CountedCrystal() override { ++*deleted; }
  };
  // A plain local is enough here, as Display deletes the last crystal before the test ends and
  // TearDown finds none.
  int deleted = 0;
  auto* crystal = new CountedCrystal(&deleted);
  // If the list did own crystals, the deletions counted below would say nothing about the
  // clipboard.
  ASSERT_FALSE(crystal->IsDeletedWithList());
  gClipBoard->AddObjectToClipBoard(crystal);
  EXPECT_EQ(ClipboardPasteLabelText(), "Paste Crystal as New");
  gClipBoard->AddObjectToClipBoard(new Patch(TRect(0, 0, 4, 4), Qt::red, nullptr));
  EXPECT_EQ(deleted, 1);

  gClipBoard->AddObjectToClipBoard(new CountedCrystal(&deleted));
  // Window indices count from the oldest, starting at 0, so the old count is the new window's
  // index: with 2 open, it is number 2.
  const int64_t windows = gQuarvelDocuments.count;
  DisplayClipboard();
  EXPECT_EQ(deleted, 2) << "Display empties the clipboard";
  EXPECT_TRUE(gClipBoard->IsEmpty());
  ASSERT_EQ(gQuarvelDocuments.count, windows + 1);
  delete gQuarvelDocuments.GetListObject(int(windows));
}

TEST_F(ClipboardTest, BoundsUnionAndDisplayShowThePictureAndEmptyTheClipboard) {
  TRect r;
  gClipBoard->GetClipBoardRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
  // The clipboard holds one object; its union is that object's bounds.
  gClipBoard->AddObjectToClipBoard(new Patch(TRect(10, 5, 40, 20), Qt::red, nullptr));
  gClipBoard->GetClipBoardRect(&r);
  // Both rectangles are built from corner points in the same way, so this compares the four edges
  // and QRect's inclusive corners cancel out.
  EXPECT_EQ(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), QRect(QPoint(10, 5), QPoint(40, 20)));
  gClipBoard->DrawClipBoard();
  ASSERT_NE(gClipBoard->picture, nullptr);
  // 40 - 10 wide and 20 - 5 high.
  EXPECT_EQ(gClipBoard->picture->size(), QSize(30, 15));

  const int64_t windows = gQuarvelDocuments.count;
  DisplayClipboard();
  EXPECT_TRUE(gClipBoard->IsEmpty());
  ASSERT_EQ(gQuarvelDocuments.count, windows + 1);
  // The QPointer turns null if the window is destroyed early, so the checks below fail cleanly
  // instead of reading freed memory.
  QPointer<TWindow> shown(gFrontWindow);
  ASSERT_FALSE(shown.isNull());
  ASSERT_NE(shown->displayList, nullptr);
  auto* picture = dynamic_cast<TImageObject*>(shown->displayList->GetListObject(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->image->size(), QSize(30, 15));
  EXPECT_EQ(picture->image->pixelColor(0, 0), QColor(Qt::red)) << "the union moved to the corner";
  EXPECT_EQ(picture->image->pixelColor(29, 14), QColor(Qt::red));
  EXPECT_EQ(shown->geometry().topLeft(), QPoint(30, 30));
  // An empty clipboard shows nothing.
  DisplayClipboard();
  EXPECT_EQ(gQuarvelDocuments.count, windows + 1);
  delete shown.data();
}

TEST_F(ClipboardTest, OnlyAnImageReachesTheDesktopClipboard) {
  QClipboard* desktop = QGuiApplication::clipboard();
  desktop->setText("kept");
  gClipBoard->AddObjectToClipBoard(new Patch(TRect(0, 0, 4, 4), Qt::red, nullptr, FourCC("crys")));
  // Passing false marks the held object as not yet converted and converts it within the same call,
  // so the flag already reads true afterwards, even when, as here, nothing suits the desktop.
  SetClipBoardIsConverted(false);
  EXPECT_EQ(desktop->text(), "kept");
  EXPECT_TRUE(gClipBoardIsConverted);

  // An image with its display picture hands that picture over.
  auto* image = new TImage(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) image->SetPixel(x, y, x < 4 ? 0.0f : 1.0f);
  // This builds the display picture from the values. Columns 0 to 3 hold 0 and come out black,
  // columns 4 to 7 hold 1 and come out white.
  image->Update(true);
  gClipBoard->AddObjectToClipBoard(image);
  SetClipBoardIsConverted(false);
  EXPECT_TRUE(gClipBoardIsConverted);
  const QImage got = desktop->image();
  ASSERT_EQ(got.size(), QSize(8, 6));
  EXPECT_EQ(got.pixelColor(1, 3), QColor(Qt::black));
  EXPECT_EQ(got.pixelColor(6, 3), QColor(Qt::white));

  // One without (never updated) is drawn at its array size.
  desktop->setText("before");
  gClipBoard->AddObjectToClipBoard(new TImage(5, 7));
  SetClipBoardIsConverted(false);
  EXPECT_EQ(desktop->image().size(), QSize(5, 7));

  // Already converted: a promise hands nothing over again.
  desktop->setText("later");
  // The flag is still true from the call above, so the text set since then must survive.
  PromiseScrap();
  EXPECT_EQ(desktop->text(), "later");
}

TEST_F(ClipboardTest, AtomCopiesAreUnselectedOpaqueAndNonNegativeAndPasteGivesFreshCopies) {
  EXPECT_TRUE(gAtomClipboard.IsEmpty());
  // An empty clipboard pastes null, not an empty list, so callers must check before using the
  // result.
  EXPECT_EQ(gAtomClipboard.Paste(), nullptr);
  gAtomClipboard.Add(nullptr);
  EXPECT_TRUE(gAtomClipboard.IsEmpty());

  TAtom iron = AtomOf(26, 0.1, 0.2, 0.3);
  // Each of these three values breaks a rule for copies. The occupancy comes back as 0.5, so the
  // sign is dropped rather than the value clamped to 0.
  iron.occupancy = -0.5;
  iron.drawingState = kDrawSelected;
  iron.visibility = 0.25f;
  TAtom oxygen = AtomOf(8, 0.5, 0.5, 0.75);
  gAtomClipboard.Add(&iron);
  gAtomClipboard.Add(&oxygen);
  iron.x = 0.9;  // the clipboard keeps its own copy
  QList<TAtom*>* first = gAtomClipboard.Paste();
  QList<TAtom*>* second = gAtomClipboard.Paste();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 2);
  EXPECT_EQ((*first)[0]->atomicNumber, 26);
  EXPECT_DOUBLE_EQ((*first)[0]->x, 0.1);
  EXPECT_DOUBLE_EQ((*first)[0]->occupancy, 0.5);
  EXPECT_EQ((*first)[0]->drawingState, kDrawNormal);
  EXPECT_EQ((*first)[0]->visibility, 1.0f);
  EXPECT_EQ((*first)[1]->atomicNumber, 8);
  (*first)[0]->x = 0.6;
  EXPECT_DOUBLE_EQ((*second)[0]->x, 0.1) << "two pastes are independent";
  EXPECT_NE((*first)[0], (*second)[0]);
  for (QList<TAtom*>* list : {first, second}) {
    // This frees the atoms but not the list that holds them, so the list needs its own delete.
    qDeleteAll(*list);
    delete list;
  }
  EXPECT_FALSE(gAtomClipboard.IsEmpty()) << "pasting keeps the atoms";

  // The log keeps growing across calls, so it is cleared to leave just what Print writes.
  ScriptedMessages().clear();
  gAtomClipboard.Print();
  EXPECT_EQ(ScriptedMessages().log,
            "\nContent of Global Clipboard:\nAtom Fe at 0.1000, 0.2000, 0.3000\nAtom O at 0.5000, 0.5000, 0.7500\n");
  gAtomClipboard.Clear();
  ScriptedMessages().clear();
  gAtomClipboard.Print();
  EXPECT_EQ(ScriptedMessages().log, "Clipboard is empty\n");
}
