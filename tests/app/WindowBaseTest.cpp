/*
 * Tests what the program's windows have in common: placement, window lists, mouse and key input,
 * object selection, closing, commands, printing and recent files. Small helpers build events and
 * deliver them at once, so the result can be checked on the next line. Make creates the fixture's
 * windows and keeps guarded pointers to them, because a closed window is deleted later, when
 * deferred deletes run; FlushDeletes brings that moment about. Many tests depend on gFrontWindow,
 * which a new window takes over, and on the current tool and the held modifier keys.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QPageSize>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QWheelEvent>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/RecentFiles.h"
#include "app/TDisplayObjectList.h"
#include "app/TLogWindow.h"
#include "app/TTextWindow.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "app/WindowPictureName.h"
#include "app/TWindowList.h"
#include "app/WindowCommands.h"
#include "core/KeyState.h"
#include "tests/common/TestSupport.h"

namespace {

// A window kind that records the command operations it receives and answers
// the close question from a script.
class RecordingWindow : public TWindow {
 public:
  std::vector<std::string> calls;
  // Counts the questions, so a test can tell a window that refused from one that was never asked.
  int attempts = 0;
  bool mayClose = true;
  // The kind is set after the base constructor has run, so it replaces the one set there.
  explicit RecordingWindow(uint32_t k = FourCC("wind")) { kind = k; }
  bool AttemptClose() override {
    ++attempts;
    return mayClose;
  }
  void doCommandSave() override { calls.push_back("Save"); }
  void doCommandSaveAs() override { calls.push_back("SaveAs"); }
  void doCommandSelectAll() override { calls.push_back("SelectAll"); }
  void doCommandMergeAtoms() override { calls.push_back("MergeAtoms"); }
  void doCommandPasteAtoms() override { calls.push_back("PasteAtoms"); }
  void doCommandRedBackground() override { calls.push_back("RedBackground"); }
  void doSetReciprocalLatticeOptions() override { calls.push_back("ReciprocalLatticeOptions"); }
  void doCommandToggleShadeAtoms() override { calls.push_back("ToggleShadeAtoms"); }
};

// An object that notes its own deletion.
class CountedObject : public TObject {
 public:
  int* deleted;
  CountedObject(TRect r, int* d) : deleted(d) { bounds = r; }
  ~CountedObject() override { ++*deleted; }
};

// A command code from its four characters.
int Code(const char* s) {
  // Needs at least four characters, and the first goes into the highest byte: save becomes
  // 0x73617665. The step through uint8_t keeps a negative char from spreading its sign over the
  // other bytes.
  return int((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
             uint32_t(uint8_t(s[3])));
}

// Qt holds back deleteLater until control returns to an event loop, and these tests often have
// none running. A null receiver means the pending deletes of all objects.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier,
           Qt::MouseButton b = Qt::LeftButton) {
  // Qt reports the buttons held after the event, so a release has none, while a press or a drag
  // move still has the button down.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, m);
  QApplication::sendEvent(w, &e);
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  // The modifiers travel in this one event. Tests that need a key to count as held between events
  // use QTest::keyPress instead.
  QKeyEvent e(QEvent::KeyPress, key, m);
  QApplication::sendEvent(w, &e);
}

void Wheel(QWidget* w, int delta) {
  // The second QPoint is the angle delta, where 120 is one notch of a usual wheel; the empty pixel
  // delta leaves only the angle to act on.
  QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// The held keys as the toolkit's own events set them: QTest's key events
// reach the toolkit's state on any platform, while a display server's query
// sees only keys really pressed.
void HoldKeysWithToolkitEvents() {
  SetModifiersNowSource([] { return QGuiApplication::keyboardModifiers(); });
}

class WindowBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palette = std::make_unique<TToolWindow>();
    gToolWindow = palette.get();
    gOptionKeyDown = gShiftKeyDown = false;
    HoldKeysWithToolkitEvents();
  }
  void TearDown() override {
    // A null source takes the test's function away again, so later tests do not inherit it.
    SetModifiersNowSource(nullptr);
    gOptionKeyDown = gShiftKeyDown = false;
    // Windows go first, while the palette still exists. A guarded pointer is null once its window
    // has been deleted, so windows that closed during the test are not deleted twice.
    for (QPointer<TWindow>& w : made) delete w.data();
    FlushDeletes();
    gToolWindow = nullptr;
    palette.reset();
  }
  template <class W, class... Args>
  W* Make(Args... args) {
    W* w = new W(args...);
    // Tests use made.back() to ask whether the newest window still exists, so the order of
    // creation matters.
    made.push_back(w);
    return w;
  }

  // A deletion counter that outlives the windows TearDown deletes: a test's own
  // local is gone by then, and an object deleted with its window would write into
  // a dead stack frame.
  int& Counter() { return counters.emplace_back(0); }

  std::unique_ptr<TToolWindow> palette;
  std::vector<QPointer<TWindow>> made;
  std::deque<int> counters;
};

}  // namespace

TEST(WindowPlacement, FirstDocumentWindowFollowsTheLogAndCascadesBy20) {
  TToolWindow* savedPalette = gToolWindow;
  gToolWindow = nullptr;  // the palette at its start-up place
  // The value (-1, -1) means that no place has been used yet, so the cascade starts afresh.
  gWindowPosition = QPoint(-1, -1);
  auto* log = new TLogWindow;
  auto* first = new TWindow;
  auto* second = new TWindow;
  EXPECT_EQ(first->geometry(), QRect(73, 190, 750, 620));
  // Each window lies 20 pixels right of and below the one before, and gWindowPosition already
  // holds the place after the last: 93 + 20 = 113 and 210 + 20 = 230.
  EXPECT_EQ(second->geometry().topLeft(), QPoint(93, 210));
  EXPECT_EQ(gWindowPosition, QPoint(113, 230));
  // This test has no fixture to clean up, so it deletes its windows and restores both globals
  // itself.
  delete second;
  delete first;
  delete log;
  gToolWindow = savedPalette;
  gWindowPosition = QPoint(-1, -1);
}

TEST(WindowPlacement, EachAxisStartsAgainAfterItsEdge) {
  // The axes wrap independently. From x = 940 the next is still 960, but from 941 it starts again
  // at 150; y goes from 680 to 700 and from 681 back to 90. So (941, 500) leads to (150, 520),
  // where only x has wrapped.
  struct Case {
    QPoint used, next;
  } cases[] = {
      {{73, 190}, {93, 210}},   {{940, 680}, {960, 700}}, {{941, 500}, {150, 520}},
      {{500, 681}, {520, 90}},  {{941, 681}, {150, 90}},  {{1200, 90}, {150, 110}},
  };
  for (const Case& c : cases) EXPECT_EQ(NextCascadePosition(c.used), c.next) << c.used.x() << "," << c.used.y();
  // A long run of windows stays on the screen area the rule describes.
  QPoint p(73, 190);
  // 200 steps of 20 pixels are enough to pass the edge several times on both axes.
  for (int i = 0; i < 200; ++i) {
    p = NextCascadePosition(p);
    EXPECT_LE(p.x(), kCascadeWrapX + kCascadeStep - 1);
    EXPECT_LE(p.y(), kCascadeWrapY + kCascadeStep - 1);
  }
}

TEST_F(WindowBaseTest, ConstructionJoinsBothListsAndFrontDestructionLeaves) {
  // The list may already hold documents from elsewhere, so the test compares with this count and
  // not with zero.
  const int64_t before = gQuarvelDocuments.count;
  auto* a = Make<TWindow>();
  auto* b = Make<TWindow>();
  EXPECT_EQ(gFrontWindow, b);
  EXPECT_EQ(gQuarvelDocuments.count, before + 2);
  EXPECT_EQ(gQuarvelDocuments.head->window, b) << "newest at the head";
  EXPECT_EQ(qWindowList.indexOf(a) + 1, qWindowList.indexOf(b)) << "creation order";
  EXPECT_EQ(a->kind, FourCC("wind"));
  EXPECT_TRUE(a->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_FALSE(a->testAttribute(Qt::WA_QuitOnClose));
  delete b;
  // Deleting the front window leaves no window in front; the remaining one takes the place only
  // when it is selected.
  EXPECT_EQ(gFrontWindow, nullptr);
  EXPECT_FALSE(qWindowList.contains(b));
  EXPECT_EQ(gQuarvelDocuments.count, before + 1);
  a->ClickSelect();
  EXPECT_EQ(gFrontWindow, a);
}

TEST_F(WindowBaseTest, ZoomToolClicksMultiplyByTheModifiersFactor) {
  SetCurrentTool(kZoomTool);
  // Shift changes the step from 1.1 to 2, and Option turns the step into its inverse, so both
  // together give 1/2.
  struct Case {
    Qt::KeyboardModifiers modifiers;
    double factor;
  } cases[] = {
      {Qt::NoModifier, 1.1},
      {Qt::ShiftModifier, 2.0},
      {Qt::AltModifier, 1.0 / 1.1},
      {Qt::AltModifier | Qt::ShiftModifier, 0.5},
  };
  auto* w = Make<TWindow>();
  for (const Case& c : cases) {
    // Set back for each row, because the factors would otherwise multiply up from one click to the
    // next.
    w->magnification = 3.0;
    Mouse(w, QEvent::MouseButtonPress, QPoint(100, 100), c.modifiers);
    EXPECT_DOUBLE_EQ(w->magnification, 3.0 * c.factor) << int(c.modifiers);
    // Ends the click, so that the next press starts a new one.
    Mouse(w, QEvent::MouseButtonRelease, QPoint(100, 100));
  }
  // The right and bottom edges are inside; one pixel further is not.
  w->magnification = 1.0;
  // The hit test counts x = width as inside, although the last pixel of the widget is width - 1.
  // One pixel further the value stays 1.1 instead of becoming 1.21.
  Mouse(w, QEvent::MouseButtonPress, QPoint(w->width(), w->height()));
  EXPECT_DOUBLE_EQ(w->magnification, 1.1);
  Mouse(w, QEvent::MouseButtonPress, QPoint(w->width() + 1, 10));
  EXPECT_DOUBLE_EQ(w->magnification, 1.1);
  // A double click puts pan and zoom back.
  w->panX = 12;
  w->panY = -7;
  Mouse(w, QEvent::MouseButtonDblClick, QPoint(5, 5));
  EXPECT_TRUE(w->doubleClicked);
  EXPECT_EQ(w->magnification, 1.0);
  EXPECT_EQ(w->panX, 0.0);
  EXPECT_EQ(w->panY, 0.0);
}

TEST_F(WindowBaseTest, WheelNotchZoomsBySquareRootOf1Point2) {
  // The factor is 1.2 raised to delta / 240: one notch of 120 gives the square root of 1.2, about
  // 1.0954, and two notches back give 1 / 1.2.
  EXPECT_NEAR(WheelZoomFactor(120), std::sqrt(1.2), 1e-15);
  EXPECT_NEAR(WheelZoomFactor(-240), 1.0 / 1.2, 1e-15);
  auto* w = Make<TWindow>();
  int& deleted = Counter();
  auto* obj = new CountedObject(TRect(0, 0, 10, 10), &deleted);
  w->AddObject(obj);
  // The wheel changes the selected object's own magnification along with the window's, so the
  // object has to be selected first.
  obj->Select(true);
  Wheel(w, 120);
  EXPECT_NEAR(w->magnification, 1.0954451150103321, 1e-12);
  EXPECT_NEAR(obj->magnification, 1.0954451150103321, 1e-12) << "the selected object follows";
  Wheel(w, -120);
  EXPECT_NEAR(w->magnification, 1.0, 1e-12);
  // 1.2^(10/240) = 1.0076: within 0.01 of 1, so nothing changes.
  Wheel(w, 10);
  EXPECT_NEAR(w->magnification, 1.0, 1e-12);
}

TEST_F(WindowBaseTest, CoordinateConversionsUsePanAndMagnification) {
  auto* w = Make<TWindow>();
  w->magnification = 2.0;
  w->panX = 10;
  w->panY = -4;
  QPoint p(3, 5);
  // A screen coordinate is the object coordinate times the magnification plus the pan: 3 * 2 + 10
  // = 16 and 5 * 2 - 4 = 6. The inverse below must return the starting point.
  w->ObjectToScreen(p);
  EXPECT_EQ(p, QPoint(16, 6));
  w->ScreenToObject(p);
  EXPECT_EQ(p, QPoint(3, 5));
  // The double overload keeps the fraction, (15 - 10) / 2 = 2.5, while the int overload below
  // rounds it to 3.
  EXPECT_DOUBLE_EQ(w->ScreenToObjectX(15.0), 2.5);
  EXPECT_EQ(w->ScreenToObjectX(15), 3) << "half away from zero";
  w->ResetPanAndZoom();
  EXPECT_EQ(w->GetMagnification(), 1.0f);
}

TEST_F(WindowBaseTest, CommandCloseAsksOnceAndARefusalKeepsTheWindow) {
  auto* w = Make<RecordingWindow>();
  w->mayClose = false;
  w->doCommandClose();
  EXPECT_EQ(w->attempts, 1);
  // Pending deletes are run before the check, since a window wrongly marked for deletion would
  // otherwise still appear to exist.
  FlushDeletes();
  ASSERT_FALSE(made.back().isNull()) << "refused: still open";

  // The new window takes the front, which makes w a back window for the next command.
  auto* other = Make<RecordingWindow>();
  w->doCommandClose();
  EXPECT_EQ(w->attempts, 1) << "not the front window: nothing";
  other->doCommandClose();
  EXPECT_EQ(other->attempts, 1) << "asked once, not again by the close rule";
  FlushDeletes();
  EXPECT_TRUE(made.back().isNull()) << "closed and deleted";
}

TEST_F(WindowBaseTest, OptionClosesAtOnceShiftClosesTheOthersByTheirOwnRule) {
  auto* stubborn = Make<RecordingWindow>();
  stubborn->mayClose = false;
  auto* willing = Make<RecordingWindow>();
  // Closed windows delete themselves, so the test asks these guarded pointers and not the raw ones
  // whether a window is left.
  QPointer<TWindow> pStubborn(stubborn), pWilling(willing);

  // The keys count as they are held at the close (a key event holds them).
  auto* quick = Make<RecordingWindow>();
  QPointer<TWindow> pQuick(quick);
  // The window would refuse if it were asked, so its closing shows that Option skips the question
  // altogether.
  quick->mayClose = false;
  QTest::keyPress(quick, Qt::Key_Alt, Qt::AltModifier);
  ASSERT_EQ(ModifiersNow(), Qt::AltModifier) << "the key press must hold Option";
  EXPECT_TRUE(quick->close());
  EXPECT_EQ(quick->attempts, 0);
  FlushDeletes();
  EXPECT_TRUE(pQuick.isNull());

  auto* closer = Make<RecordingWindow>();
  QPointer<TWindow> pCloser(closer);
  // The Alt press went to a window that is now gone and the toolkit still counts the key as held.
  // It must be released, or Shift would not be held alone.
  QTest::keyRelease(closer, Qt::Key_Alt, Qt::NoModifier);
  QTest::keyPress(closer, Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_EQ(ModifiersNow(), Qt::ShiftModifier) << "the key press must hold Shift alone";
  // The stubborn window's refusal (a Cancel) ends the whole sequence: the
  // clicked window stays as well.
  EXPECT_FALSE(closer->close());
  // The others are asked first, so after the refusal the clicked window was never asked itself.
  // The test leaves open whether the willing window has closed by now.
  EXPECT_EQ(closer->attempts, 0);
  FlushDeletes();
  ASSERT_FALSE(pCloser.isNull()) << "a refusal among the others keeps the clicked window";
  ASSERT_FALSE(pStubborn.isNull()) << "its own rule refused";
  EXPECT_EQ(stubborn->attempts, 1);
  // Once it agrees, Shift closes every other window.
  stubborn->mayClose = true;
  EXPECT_TRUE(closer->close());
  FlushDeletes();
  EXPECT_TRUE(pCloser.isNull());
  EXPECT_TRUE(pWilling.isNull());
  EXPECT_TRUE(pStubborn.isNull());
  // A flag left set by an earlier key decides nothing once the key is up.
  auto* plain = Make<RecordingWindow>();
  QTest::keyRelease(plain, Qt::Key_Shift, Qt::NoModifier);
  ASSERT_EQ(ModifiersNow(), Qt::NoModifier);
  // Sets all the remembered flags while no key is held, so a close that trusted them instead of
  // the real keys would fail the checks below.
  plain->shiftDown = true;
  plain->optionDown = true;
  gOptionKeyDown = gShiftKeyDown = true;
  // Created last, so it is the front window; close() works on plain all the same, unlike
  // doCommandClose, which acts only for the front window.
  QPointer<TWindow> pPlainOther(Make<RecordingWindow>());
  EXPECT_TRUE(plain->close());
  EXPECT_EQ(plain->attempts, 1) << "no stale Option skips the question";
  gOptionKeyDown = gShiftKeyDown = false;
  FlushDeletes();
  EXPECT_FALSE(pPlainOther.isNull()) << "no stale Shift closes the others";
}

TEST_F(WindowBaseTest, CommandWClosesThisWindowShiftAlsoTheOthersOfItsKind) {
  // Two windows share a kind and one differs, which separates closing the others of this kind from
  // closing all the others.
  auto* sameKind = Make<RecordingWindow>(FourCC("iwnd"));
  auto* otherKind = Make<RecordingWindow>(FourCC("igrf"));
  auto* plain = Make<RecordingWindow>(FourCC("iwnd"));
  QPointer<TWindow> pSame(sameKind), pOther(otherKind), pPlain(plain);
  Key(plain, Qt::Key_W);
  FlushDeletes();
  EXPECT_FALSE(pPlain.isNull()) << "W without Command does nothing";
  // Qt reports the Command key as ControlModifier on macOS, so this is Command-Shift-W there.
  Key(plain, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  FlushDeletes();
  EXPECT_TRUE(pPlain.isNull());
  EXPECT_TRUE(pSame.isNull());
  EXPECT_FALSE(pOther.isNull());
}

TEST_F(WindowBaseTest, DeleteKeysRemoveSelectedObjectsOrTheSelectedSelection) {
  // The three keys must act alike, so the whole sequence runs once for each with a new window and
  // counter.
  for (int key : {int(Qt::Key_X), int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
    auto* w = Make<TWindow>();
    int& deleted = Counter();
    auto* kept = new CountedObject(TRect(0, 0, 5, 5), &deleted);
    auto* gone = new CountedObject(TRect(10, 10, 20, 20), &deleted);
    w->AddObject(kept);
    w->AddObject(gone);
    // Only this object is selected, so it alone is deleted, and selectedObject must not keep
    // pointing at it.
    gone->Select(true);
    Key(w, key);
    EXPECT_EQ(deleted, 1) << key;
    EXPECT_EQ(w->displayList->count, 1);
    EXPECT_EQ(w->displayList->GetListObject(0), kept);
    EXPECT_EQ(w->selectedObject, nullptr);

    // Nothing selected in the list: a selected 2D selection goes instead.
    int selectionDeleted = 0;
    w->currentSelection = new CountedObject(TRect(0, 0, 50, 50), &selectionDeleted);
    Key(w, key);
    EXPECT_EQ(selectionDeleted, 0) << "not selected: kept";
    // The same key that left the selection alone a moment ago removes it now, so being selected is
    // the condition, not merely being there.
    w->currentSelection->Select(true);
    Key(w, key);
    EXPECT_EQ(selectionDeleted, 1);
    EXPECT_EQ(w->currentSelection, nullptr);
    EXPECT_EQ(deleted, 1) << "the unselected object stays";
  }
}

TEST_F(WindowBaseTest, ArrowKeysShiftEverySelectedObjectByOnePixel) {
  struct Case {
    int key, dx, dy;
  } cases[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Right, 1, 0}, {Qt::Key_Down, 0, 1}};
  auto* w = Make<TWindow>();
  int& deleted = Counter();
  auto* a = new CountedObject(TRect(0, 0, 5, 5), &deleted);
  auto* b = new CountedObject(TRect(10, 10, 20, 20), &deleted);
  auto* still = new CountedObject(TRect(30, 30, 40, 40), &deleted);
  w->AddObject(a);
  w->AddObject(b);
  w->AddObject(still);
  // Adding an object makes it the selected one, so without this line the third object could move
  // along with the others.
  w->DeselectAllObjects();
  a->Select(true);
  b->Select(true);
  for (const Case& c : cases) {
    Key(w, c.key);
    EXPECT_EQ(a->bounds.left, c.dx) << c.key;
    EXPECT_EQ(a->bounds.top, c.dy);
    EXPECT_EQ(b->bounds.left, 10 + c.dx);
    EXPECT_EQ(still->bounds.left, 30);
    // Puts the objects back, so that the expected positions of the next key count from the same
    // start.
    a->bounds = TRect(0, 0, 5, 5);
    b->bounds = TRect(10, 10, 20, 20);
  }
}

TEST_F(WindowBaseTest, OptionDragLeavesOneCopyPerDrag) {
  SetCurrentTool(kPointerTool);
  auto* w = Make<TWindow>();
  auto* original = new TObject();
  original->bounds = TRect(10, 10, 30, 30);
  w->AddObject(original);
  Mouse(w, QEvent::MouseButtonPress, QPoint(20, 20), Qt::AltModifier);
  // Five move events belong to one drag, and only one of them may make a copy.
  for (int x = 21; x < 26; ++x) Mouse(w, QEvent::MouseMove, QPoint(x, 20), Qt::AltModifier);
  Mouse(w, QEvent::MouseButtonRelease, QPoint(25, 20), Qt::AltModifier);
  EXPECT_EQ(w->displayList->count, 2) << "one copy for the whole drag";
  // The selection has passed to the copy, so the original stays where it was.
  EXPECT_NE(w->selectedObject, original) << "the copy is dragged";
  EXPECT_TRUE(w->selectedObject->IsSelected());
  EXPECT_FALSE(original->IsSelected());
  // A second drag makes its own copy.
  Mouse(w, QEvent::MouseButtonPress, QPoint(20, 20), Qt::AltModifier);
  Mouse(w, QEvent::MouseMove, QPoint(22, 22), Qt::AltModifier);
  Mouse(w, QEvent::MouseMove, QPoint(24, 24), Qt::AltModifier);
  EXPECT_EQ(w->displayList->count, 3);
  // Without Option, dragging copies nothing.
  Mouse(w, QEvent::MouseButtonRelease, QPoint(24, 24));
  Mouse(w, QEvent::MouseButtonPress, QPoint(20, 20));
  Mouse(w, QEvent::MouseMove, QPoint(22, 22));
  EXPECT_EQ(w->displayList->count, 3);
}

TEST_F(WindowBaseTest, SelectionOperationsOnTheDisplayList) {
  auto* w = Make<TWindow>();
  w->SelectAllObjects();  // no list yet: nothing
  // A window without a list must answer these calls as one with nothing selected.
  EXPECT_FALSE(w->IsAnyObjectSelected());
  int& deleted = Counter();
  auto* oldest = new CountedObject(TRect(0, 0, 10, 10), &deleted);
  auto* newest = new CountedObject(TRect(100, 100, 110, 110), &deleted);
  w->AddObject(oldest);
  w->AddObject(newest);
  EXPECT_EQ(w->selectedObject, newest) << "an added object becomes the selected one";
  w->SelectAllObjects();
  // Each visited object overwrites selectedObject, so the walk from newest to oldest ends with the
  // oldest in it.
  EXPECT_EQ(w->selectedObject, oldest) << "the last one visited, walking from the newest";
  w->DeselectAllObjects();
  EXPECT_EQ(w->selectedObject, nullptr);
  TRect nowhere(500, 500, 520, 520);
  w->SelectObjectsInRect(nowhere);
  EXPECT_EQ(w->selectedObject, nullptr);
  EXPECT_FALSE(w->IsAnyObjectSelected());
  // The rectangle ends at 105 while the object runs from 100 to 110, so an overlap is enough and
  // the object need not lie wholly inside.
  TRect aroundNewest(95, 95, 105, 105);
  w->SelectObjectsInRect(aroundNewest);
  EXPECT_EQ(w->selectedObject, newest);
  EXPECT_FALSE(oldest->IsSelected());
  w->DeleteSelectedObjects();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(w->displayList->GetListObject(0), oldest);
}

TEST_F(WindowBaseTest, WindowCommandsReachTheFrontWindowsOperation) {
  // Two codes, sall and salA, lead to the same operation. Codes have exactly four characters, so
  // red needs its trailing space.
  struct Case {
    const char* code;
    const char* operation;
  } cases[] = {
      {"save", "Save"},        {"svas", "SaveAs"},        {"sall", "SelectAll"},
      {"salA", "SelectAll"},   {"mrgA", "MergeAtoms"},    {"pstA", "PasteAtoms"},
      {"red ", "RedBackground"}, {"ORRc", "ReciprocalLatticeOptions"}, {"Shad", "ToggleShadeAtoms"},
  };
  auto* w = Make<RecordingWindow>();
  for (const Case& c : cases) {
    w->calls.clear();
    const int code = Code(c.code);
    // The result says whether the code is a window command, not whether something happened. It is
    // therefore also true without a window, and for the unsupported codes further down.
    EXPECT_TRUE(DispatchWindowCommand(w, code)) << c.code;
    // Stops before the element is read if no operation was recorded.
    ASSERT_EQ(w->calls.size(), 1u) << c.code;
    EXPECT_EQ(w->calls[0], c.operation);
    EXPECT_TRUE(DispatchWindowCommand(nullptr, code)) << "no front window: nothing, and no crash";
  }
  // Codes the base does not support leave the window as it was.
  w->calls.clear();
  for (const char* code : {"undo", "cSAD", "xtnd", "trns", "lImg"})
    EXPECT_TRUE(DispatchWindowCommand(w, Code(code)));
  EXPECT_TRUE(w->calls.empty());
  // Application codes and those nobody answers are not window commands.
  for (const char* code : {"new ", "open", "abou", "quit", "lpMv", "zzzz"})
    EXPECT_FALSE(DispatchWindowCommand(w, Code(code))) << code;
}

TEST_F(WindowBaseTest, KindTestedCommandsRunOnlyOnInterfaceAndCrossSectionWindows) {
  // Static so that the handlers can use it without a capture, and because they may stay registered
  // after the test has ended.
  static std::vector<std::string> ran;
  ran.clear();
  RegisterKindCommand(FourCC("IntW"), int(FourCC("edIn")), [](TWindow*) { ran.push_back("interface options"); });
  RegisterKindCommand(FourCC("CrsW"), int(FourCC("edXs")), [](TWindow*) { ran.push_back("cross-section edit"); });
  RegisterKindCommand(FourCC("CryW"), int(FourCC("crCr")), [](TWindow*) { ran.push_back("crystal"); });
  auto* interfaceWindow = Make<RecordingWindow>(FourCC("IntW"));
  auto* sectionWindow = Make<RecordingWindow>(FourCC("CrsW"));
  auto* crystalWindow = Make<RecordingWindow>(FourCC("CryW"));
  EXPECT_TRUE(DispatchWindowCommand(sectionWindow, int(FourCC("edIn"))));
  EXPECT_TRUE(ran.empty()) << "edIn on a cross-section window does nothing";
  DispatchWindowCommand(sectionWindow, int(FourCC("edXs")));
  DispatchWindowCommand(interfaceWindow, int(FourCC("edIn")));
  // This kind has a registered handler and a matching window, yet the handler must not run, so its
  // text is absent from the list below.
  DispatchWindowCommand(crystalWindow, int(FourCC("crCr")));
  EXPECT_EQ(ran, (std::vector<std::string>{"cross-section edit", "interface options"}));
}

TEST(WindowPrinting, AWideWindowFillsThePortraitPageWidthCentredVertically) {
  // A 800 x 400 window on a 1000 x 1400 printable page set 50 pixels into the paper.
  const QRectF page(0, 0, 1000, 1400), paper(-50, -50, 1100, 1500);
  // The scale is the smaller of 1000 / 800 = 1.25 and 1400 / 400 = 3.5, so that the whole window
  // fits. The printed height is then 400 * 1.25 = 500, which leaves 450 above and below.
  const QTransform t = WindowPrintTransform(page, paper, QSize(800, 400));
  const double s = 1000.0 / 800.0;
  EXPECT_DOUBLE_EQ(t.m11(), s);
  EXPECT_DOUBLE_EQ(t.m22(), s);
  // The window's centre lands on the page centre measured from the paper corner.
  EXPECT_EQ(t.map(QPointF(400, 200)), QPointF(-50 + 500, -50 + 700));
  const QRectF printed = t.mapRect(QRectF(0, 0, 800, 400));
  EXPECT_DOUBLE_EQ(printed.width(), 1000.0);
  EXPECT_DOUBLE_EQ(printed.height(), 500.0);
  EXPECT_DOUBLE_EQ(printed.top() - paper.top(), (1400.0 - 500.0) / 2);
  // A tall window is limited by the page height instead.
  EXPECT_DOUBLE_EQ(WindowPrintTransform(page, paper, QSize(300, 2800)).m11(), 0.5);
}

TEST_F(WindowBaseTest, ATextWindowsFailedSaveKeepsTheQuestionForTheNextClose) {
  struct SaveScript : TScriptedMessages {
    std::deque<TSaveAnswer> answers;
    int asked = 0;
    TSaveAnswer askSaveChanges(const QString&, QWidget*) override {
      ++asked;
      // An unscripted question is answered with Cancel, which keeps the window, and the counter
      // shows that it was asked.
      TSaveAnswer a = answers.empty() ? TSaveAnswer::Cancel : answers.front();
      if (!answers.empty()) answers.pop_front();
      return a;
    }
  } script;
  // The handler is a local object, so the shared one has to be put back before the test returns.
  SetUserMessageHandler(&script);
  // The cast gives the template a real pointer type; from a bare nullptr it would deduce the wrong
  // argument type for the constructor.
  auto* w = Make<TTextWindow>(static_cast<const char*>(nullptr));
  w->PrintText("unsaved work");
  w->textEdit->document()->setModified(true);
  // doCommandClose does nothing unless the window is in front.
  gFrontWindow = w;
  // Save, but the file dialog is cancelled: nothing written, the window stays.
  script.answers = {TSaveAnswer::Save};
  w->doCommandClose();
  EXPECT_EQ(script.asked, 1) << "one question per close";
  FlushDeletes();
  ASSERT_FALSE(made.back().isNull());
  // The document still counts as changed, and that is what makes the next close ask again.
  EXPECT_TRUE(w->textEdit->document()->isModified());
  // The next close asks again.
  script.answers = {TSaveAnswer::Discard};
  w->doCommandClose();
  EXPECT_EQ(script.asked, 2);
  FlushDeletes();
  EXPECT_TRUE(made.back().isNull());
  SetUserMessageHandler(&ScriptedMessages());
}

TEST_F(WindowBaseTest, PrintedWindowFillsThePageWidthWithItsAspectKept) {
  QTemporaryDir dir;
  auto* w = Make<TWindow>();
  // Gives the 2:1 shape that is measured on the printed page at the end.
  w->resize(800, 400);
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  QPalette red = content->palette();
  red.setColor(QPalette::Window, Qt::red);
  content->setPalette(red);
  w->setCentralWidget(content);
  w->show();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("window.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  // With no margins the printable area is the whole page, so the red should reach both side edges.
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  w->RenderToPrinter(&printer);

  QProcess raster;
  // Needs the pdftoppm program on the machine. It draws the page at 40 dots per inch, which makes
  // A4 about 331 by 468 pixels, and -singlefile keeps a page number out of the output name.
  raster.start("pdftoppm", {"-r", "40", "-singlefile", dir.filePath("window.pdf"), dir.filePath("page")});
  ASSERT_TRUE(raster.waitForFinished(30000));
  QImage page(dir.filePath("page.ppm"));
  ASSERT_FALSE(page.isNull());
  // The extent of the red pixels.
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // The limits are loose because pixels on the edge of the area may be blended with the white
      // page.
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  ASSERT_GE(right, 0) << "something red was printed";
  // Both ends are included in the extent, hence the + 1.
  const double width = right - left + 1, height = bottom - top + 1;
  EXPECT_LE(left, 1);
  EXPECT_GE(right, page.width() - 2) << "the page width is filled";
  // At this resolution one row of pixels more or less changes the ratio by about 0.012, so the
  // tolerance allows for about two rows.
  EXPECT_NEAR(width / height, 2.0, 0.03) << "the window's 2:1 aspect";
  EXPECT_NEAR((top + bottom) / 2.0, page.height() / 2.0, 1.5) << "centred vertically";
}

TEST_F(WindowBaseTest, RotateToolTurnsTheSelectedObjectOptionShiftsIt) {
  struct Turner : TObject {
    std::vector<std::tuple<int, int, bool>> turns;
    // Overriding one Rotate hides the base class's other overloads, so the using line brings them
    // back.
    void Rotate(short dh, short dv, bool shift) override { turns.emplace_back(dh, dv, shift); }
    using TObject::Rotate;
  };
  SetCurrentTool(kRotateTool);
  auto* w = Make<TWindow>();
  auto* obj = new Turner;
  obj->bounds = TRect(0, 0, 10, 10);
  w->AddObject(obj);
  // The press is well outside the object, which ends at 10: this tool acts on the selected object
  // wherever the drag takes place.
  Mouse(w, QEvent::MouseButtonPress, QPoint(100, 100));
  Mouse(w, QEvent::MouseMove, QPoint(103, 96), Qt::ShiftModifier);
  ASSERT_EQ(obj->turns.size(), 1u);
  // The drag goes 3 to the right and from y = 100 up to 96, which is passed on as +4. The true
  // comes from the held Shift key.
  EXPECT_EQ(obj->turns[0], std::make_tuple(3, 4, true)) << "screen y down is rotation up";
  Mouse(w, QEvent::MouseMove, QPoint(105, 96), Qt::AltModifier);
  EXPECT_EQ(obj->turns.size(), 1u);
  // Movement counts from the last event, so 105 - 103 = 2 and not 5 from the press.
  EXPECT_EQ(obj->bounds.left, 2) << "Option moves it instead";
  EXPECT_EQ(obj->bounds.top, 0);
}

TEST_F(WindowBaseTest, PointerClickTogglesTheTwoDimensionalSelection) {
  SetCurrentTool(kPointerTool);
  auto* w = Make<TWindow>();
  int deleted = 0;
  w->currentSelection = new CountedObject(TRect(50, 50, 150, 150), &deleted);
  Mouse(w, QEvent::MouseButtonPress, QPoint(100, 100));
  EXPECT_TRUE(w->currentSelection->IsSelected()) << "a click inside selects it";
  // A second click inside must not switch the selection off; only a click outside does that.
  Mouse(w, QEvent::MouseButtonPress, QPoint(120, 120));
  EXPECT_TRUE(w->currentSelection->IsSelected());
  Mouse(w, QEvent::MouseButtonPress, QPoint(300, 300));
  EXPECT_FALSE(w->currentSelection->IsSelected()) << "a click outside lets it go";
  delete w->currentSelection;  // the window kinds own it
  // Cleared so that the window is not left with a pointer to the deleted object.
  w->currentSelection = nullptr;
}

TEST_F(WindowBaseTest, DarkPaintingReportsTheBackgroundModeAndFilteredKeysSetTheGlobalState) {
  auto* w = Make<TWindow>();
  QPalette dark = w->palette();
  dark.setColor(QPalette::Window, Qt::black);
  w->setPalette(dark);
  w->setBackgroundRole(QPalette::Window);
  QPixmap target(w->size());
  // The mode is worked out during painting, so setting the palette is not enough and the window
  // has to be drawn once for each colour.
  w->render(&target);
  EXPECT_EQ(w->backgroundMode, kDarkBackground);
  QPalette light = w->palette();
  light.setColor(QPalette::Window, QColor(230, 230, 230));
  w->setPalette(light);
  w->render(&target);
  EXPECT_EQ(w->backgroundMode, kLightBackground);

  // Declared after the window and destroyed at the end of the test, so it is gone before TearDown
  // deletes its parent.
  QWidget child(w);
  // The key events below go to the child and reach the window only through this filter.
  child.installEventFilter(w);
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(&child, &shift);
  EXPECT_TRUE(w->ShiftKeyDown());
  // The window's own flags follow; nothing process-wide is left to outlive the key.
  EXPECT_FALSE(gShiftKeyDown);
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  QApplication::sendEvent(&child, &alt);
  EXPECT_TRUE(w->optionDown);
  EXPECT_FALSE(gOptionKeyDown);
  QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  QApplication::sendEvent(&child, &shiftUp);
  EXPECT_FALSE(w->shiftDown);
  child.removeEventFilter(w);
}

TEST_F(WindowBaseTest, DockTogglesActOnlyForTheFrontWindowsExistingDocks) {
  auto* back = Make<TWindow>();
  auto* front = Make<TWindow>();
  for (TWindow* w : {back, front}) {
    w->leftDock = new QDockWidget("left", w);
    w->addDockWidget(Qt::LeftDockWidgetArea, w->leftDock);
    w->show();
  }
  // Showing the windows can change which one is in front, so the test settles it here.
  gFrontWindow = front;
  front->toggleLeftDockVisibillity();
  // isHidden() reports whether the dock itself was hidden, so it does not depend on the state of
  // the window around it.
  EXPECT_TRUE(front->leftDock->isHidden());
  front->toggleLeftDockVisibillity();
  EXPECT_FALSE(front->leftDock->isHidden());
  back->toggleLeftDockVisibillity();
  EXPECT_FALSE(back->leftDock->isHidden()) << "not in front: nothing";
  front->toggleRightDockVisibillity();  // no right dock: nothing
}

TEST_F(WindowBaseTest, RecentFileTwinsRecordThePath) {
  // Settings in a folder of this run, never the user's; it outlives the test
  // because later suites may read the path set here.
  static QTemporaryDir settingsDir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  // Without the program's application object the shell opens nothing.
  auto* back = Make<TWindow>();
  auto* front = Make<TWindow>();
  back->show();
  front->show();
  gFrontWindow = front;
  // The path is set on the back window and still heads the list, so recording does not depend on
  // which window is in front.
  back->setCurrentFile("/data/Cu.cif");
  EXPECT_EQ(RecentFileList().value(0), "/data/Cu.cif");
  EXPECT_EQ(TWindow::strippedName("/data/Cu.cif"), "Cu.cif");
  back->openRecentFile();  // not sent by an action: nothing
  EXPECT_FALSE(back->loadFile(QString())) << "an empty path opens nothing";
  EXPECT_FALSE(back->loadFile("/data/Cu.cif")) << "no application object, no window";
  // The settings folder outlives this test, so the entry is removed from it by hand.
  QSettings("halcyne", "Quarvel").remove("recentFileList");
}

TEST_F(WindowBaseTest, ActivationMakesTheFrontWindowAndRefreshesTheMenus) {
  struct Refreshing : TWindow {
    int fileRefreshes = 0;
    void on_actionFileMenuAboutToShow() override {
      // A refresh counts only if the window is already in front at that moment, so the test also
      // proves that gFrontWindow is set before the menus are refreshed.
      if (gFrontWindow == this) ++fileRefreshes;
    }
  };
  auto* a = Make<Refreshing>();
  auto* b = Make<Refreshing>();
  a->show();
  b->show();
  // Activation is reported by the platform through events, so the test waits for it, but for no
  // more than 20 rounds.
  for (int i = 0; i < 20 && !b->isActiveWindow(); ++i) QApplication::processEvents();
  EXPECT_EQ(gFrontWindow, b);
  // Showing the windows has already caused refreshes, and only those from the next activation are
  // to be counted.
  a->fileRefreshes = b->fileRefreshes = 0;
  a->activateWindow();
  for (int i = 0; i < 20 && !a->isActiveWindow(); ++i) QApplication::processEvents();
  ASSERT_TRUE(a->isActiveWindow()) << "the platform activates windows";
  EXPECT_EQ(gFrontWindow, a);
  EXPECT_GE(a->fileRefreshes, 1);
  EXPECT_EQ(b->fileRefreshes, 0);
}

// A repaint of a window behind leaves the keyboard where it is: a window that
// repaints itself (an animation, every tick) must not take the focus.
TEST_F(WindowBaseTest, RepaintingABackWindowDoesNotActivateIt) {
  auto* back = Make<TWindow>();
  auto* front = Make<TWindow>();
  back->show();
  front->show();
  front->activateWindow();
  for (int i = 0; i < 20 && !front->isActiveWindow(); ++i) QApplication::processEvents();
  ASSERT_TRUE(front->isActiveWindow()) << "the platform activates windows";
  ASSERT_EQ(gFrontWindow, front);
  for (int tick = 0; tick < 5; ++tick) {
    back->update();
    back->DoUpdate();
    // Lets the requested repaint, and any change of activation that it might cause, take place
    // before the next round.
    QApplication::processEvents();
  }
  EXPECT_TRUE(front->isActiveWindow());
  EXPECT_FALSE(back->isActiveWindow());
  EXPECT_EQ(QApplication::activeWindow(), front);
  EXPECT_EQ(gFrontWindow, front);
}

namespace {

// Records where each save dialog starts, and cancels it.
class SaveStartRecorder : public TScriptedMessages {
 public:
  std::vector<QString> starts;
  QString saveFileName(const TFileDialogRequest& r) override {
    // The directory field carries the full suggested path, file name included, which is what the
    // test compares.
    starts.push_back(r.directory);
    return QString();
  }
};

}  // namespace

// Save Window As Image offers the picture under the name of what the window
// shows, not under its tag.
TEST(WindowPicture, OfferedUnderTheNameOfWhatTheWindowShows) {
  // A tag is dropped only up to a colon with a space on each side, so Log: run 2 keeps its first
  // word and its colon becomes an underscore. Slashes become underscores and a double dot shrinks
  // to one, so the name cannot lead out of the folder. When nothing is left after the tag, the
  // name is untitled.
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"A7 : emd-frame3", "emd-frame3"},
      {"A12 : silicon [110]", "silicon [110]"},
      {"Silicon", "Silicon"},
      {"A3 : ../../etc/x", "._._etc_x"},
      {"Log: run 2", "Log_ run 2"},
      {"A1 : ", "untitled"},
  };
  TUserMessageHandler* scripted = GetUserMessageHandler();
  SaveStartRecorder recorder;
  SetUserMessageHandler(&recorder);
  for (const auto& c : cases) {
    EXPECT_EQ(PictureNameOfWindowTitle(c.title), c.name) << c.title;
    // The window is on the stack and must not be closed here, since windows of this class are
    // deleted on close.
    TWindow w(nullptr);
    w.setWindowTitle(c.title);
    gFrontWindow = &w;
    w.doCommandSaveScreen();
    // Cleared before the window goes out of scope at the end of this pass.
    gFrontWindow = nullptr;
    ASSERT_FALSE(recorder.starts.empty());
    EXPECT_EQ(recorder.starts.back(), QDir::homePath() + "/" + c.name) << c.title;
  }
  // The recorder is local, so the previous handler must be back in place before it disappears.
  SetUserMessageHandler(scripted);
}
