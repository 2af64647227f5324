// The image window's wheel and keys: wheel deltas too small to zoom, notches
// about the centre, arrows moving overlays or the selection, Delete, and the
// modifier flags.

#include <cmath>

#include "core/TCommander.h"
#include "image/TImageVolumeOwner.h"
#include "core/TLine.h"
#include "selection/TSelection.h"
#include "tests/imagewindow/ImageWindowMouseTestSupport.h"

using namespace imagewindowmousetest;

namespace {

class ImageWindowKeysTest : public ImageWindowMouseFixture {
 protected:
  // keyClick sends both the press and the release, so one call is one complete keystroke.
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, Qt::Key(key), m); }
  // Puts a finished, selected 40 x 20 rectangle into the window. It overwrites currentSelection
  // without deleting an earlier one, so call it only while the window has none.
  TSelection* SelectedRectangle() {
    TRect r(20, 30, 60, 50);
    auto* s = new TSelection(r, w);
    s->SetDefined(true);
    // Needed for the arrow tests: the arrows move the selection only while it is selected.
    s->Select(true);
    w->currentSelection = s;
    return s;
  }
};

// Counts the messages a listener is offered, by code.
class MessageCounter : public TListener {
 public:
  int selectionChanged = 0;
  int spectra = 0;
  int spectrumEnded = 0;
  // Returns true for the two codes it counts and false for anything else. A test must still
  // register each code with AddMessage before attaching the counter.
  bool ListenToMessage(TMessage& m) override {
    if (m.code == FourCC("chsl")) {
      ++selectionChanged;
      return true;
    }
    if (m.code == FourCC("Lfft")) {
      // The same code carries two meanings: with a payload it delivers a spectrum, without one it
      // tells the listener that the spectrum has ended.
      ++(m.payload ? spectra : spectrumEnded);
      return true;
    }
    return false;
  }
  using TListener::ListenToMessage;
};

TEST_F(ImageWindowKeysTest, WheelZoomsAboutTheCentreOnlyPastOnePercent) {
  const struct {
    int delta;
    double factor;  // 1.2^(delta / 240); 1 where nothing happens
  } cases[] = {
      {5, 1.0},                    // below 6: ignored
      {13, 1.0},                   // 1.2^(13/240) = 1.00992: under 1 %
      {14, 1.0106921813033887},    // 1.2^(14/240)
      {120, 1.0954451150103321},   // one notch: sqrt(1.2)
      {-120, 0.9128709291752769},  // one notch back: 1 / sqrt(1.2)
  };
  for (const auto& c : cases) {
    // Each case starts from the unzoomed view; otherwise the factors would multiply from one case
    // to the next.
    ResetView();
    Wheel(c.delta);
    EXPECT_NEAR(w->magnification, c.factor, 1e-7) << c.delta;
    // The pixel under the centre stays there.
    const QPoint centre(ClientSize().width() / 2, ClientSize().height() / 2);
    // After the reset, the pixel under the centre has the centre's own coordinates, so it must
    // still map to them once the wheel has zoomed.
    const QPointF stays = OnScreen(centre.x(), centre.y());
    EXPECT_NEAR(stays.x(), centre.x(), 1e-9) << c.delta;
    EXPECT_NEAR(stays.y(), centre.y(), 1e-9) << c.delta;
  }
}

TEST_F(ImageWindowKeysTest, ArrowsMoveSelectedOverlaysElseTheSelectedSelection) {
  auto* a = new TLine(short(10), short(10), short(50), short(10), w, nullptr);
  auto* b = new TLine(short(10), short(40), short(50), short(60), w, nullptr);
  w->AddObject(a);
  w->AddObject(b);
  a->Select(true);
  b->Select(true);
  // The selection is selected along with both lines, so the loop shows that overlays take the
  // arrows first.
  TSelection* selection = SelectedRectangle();
  const struct {
    int key;
    int dx, dy;
  } steps[] = {{Qt::Key_Right, 1, 0}, {Qt::Key_Down, 0, 1}, {Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1}};
  for (const auto& s : steps) {
    // Positions are read afresh before each key because the moves add up; right, down, left and up
    // together lead back to the start.
    const FPoint a0 = a->startPoint, b0 = b->endPoint;
    const FRect r0 = selection->selectionRect;
    Key(s.key);
    EXPECT_NEAR(a->startPoint.x - a0.x, s.dx, 1e-9) << s.key;
    EXPECT_NEAR(a->startPoint.y - a0.y, s.dy, 1e-9) << s.key;
    EXPECT_NEAR(b->endPoint.x - b0.x, s.dx, 1e-9) << s.key;
    EXPECT_NEAR(b->endPoint.y - b0.y, s.dy, 1e-9) << s.key;
    EXPECT_EQ(selection->selectionRect.left, r0.left) << "objects move, not the selection";
  }
  // Nothing selected among the overlays: the selection moves and says so.
  a->Select(false);
  b->Select(false);
  // Attached only now, so the count covers the one key press that follows and none of the overlay
  // moves.
  MessageCounter listener;
  listener.AddMessage(FourCC("chsl"));
  AddListenerToCommander(w, &listener);
  const FRect r0 = selection->selectionRect;
  const FPoint a0 = a->startPoint;
  Key(Qt::Key_Right);
  EXPECT_NEAR(selection->selectionRect.left - r0.left, 1, 1e-9);
  EXPECT_NEAR(selection->selectionRect.top - r0.top, 0, 1e-9);
  EXPECT_EQ(a->startPoint.x, a0.x);
  EXPECT_EQ(listener.selectionChanged, 1);
  // The listener lives on the stack and the window outlasts it, so it must be detached before it
  // goes out of scope.
  w->RemoveAllListeners();
}

TEST_F(ImageWindowKeysTest, DeleteRemovesSelectedOverlaysElseTheSelection) {
  // The three keys must act alike. Each pass presses its key twice: the first press takes the
  // line, the second the selection, so the next pass starts with neither.
  for (int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace), int(Qt::Key_X)}) {
    auto* line = new TLine(short(10), short(10), short(50), short(10), w, nullptr);
    w->AddObject(line);
    line->Select(true);
    // Makes the line the current object too, so the test can see that deleting it also clears this
    // pointer, which would otherwise dangle.
    w->currentObject = line;
    TSelection* selection = SelectedRectangle();
    Key(key);
    EXPECT_EQ(CountObjects(w, FourCC("line")), 0) << key;
    EXPECT_EQ(w->currentObject, nullptr) << key;
    EXPECT_EQ(w->currentSelection, selection) << key << ": the overlays go first";
    // Joins between the two presses, so both counts belong to the deletion of the selection alone.
    MessageCounter listener;
    listener.AddMessage(FourCC("chsl"));
    listener.AddMessage(FourCC("Lfft"));
    AddListenerToCommander(w, &listener);
    Key(key);
    EXPECT_EQ(w->currentSelection, nullptr) << key;
    EXPECT_EQ(listener.selectionChanged, 1) << key;
    EXPECT_EQ(listener.spectrumEnded, 1) << key;
    w->RemoveAllListeners();
  }
}

// One slice of a stack: enough for the window to know it shows a stack.
class OneSliceStack : public TImageVolumeOwner {
 public:
  TImage* slice;
  // Links itself to the image, which is how the image leads to its stack.
  explicit OneSliceStack(TImage* s) : slice(s) { s->volumeOwner = this; }
  unsigned ImageKind() const override { return FourCC("stkI"); }
  int Depth() const override { return 1; }
  float ZStep() const override { return 1.0f; }
  int CurrentPosition() const override { return 0; }
  void ShowPosition(int) override {}
  // Frees the slice and then the object itself, so a stack must be created with new and not be
  // touched after this call.
  void DeleteAll() override {
    delete slice;
    delete this;
  }
};

TEST_F(ImageWindowKeysTest, ArrowsSendOneLivePowerSpectrumToListeners) {
  const struct {
    const char* name;
    bool stack;
    bool selection;
    bool listening;
    // Number of spectra expected from a single press of the right arrow.
    int spectra;
  } cases[] = {
      {"plain image, selection moved", false, true, true, 1},
      {"plain image, nothing selected", false, false, true, 0},
      {"stack slice, whole slice", true, false, true, 1},
      {"stack slice, selection moved: sent once", true, true, true, 1},
      {"stack slice, nobody listening", true, false, false, 0},
  };
  for (const auto& c : cases) {
    // Each case rebuilds the fixture's window, since an image is made a stack slice before its
    // window exists. The last window stays in w.
    delete w;
    TImage* image = RampImage(64, 64);
    // The pointer is not kept here: the constructor stores it in the image's volumeOwner.
    if (c.stack) new OneSliceStack(image);
    w = new TImageWindow(image);
    w->ResizeClient(64, 64);
    QApplication::processEvents();
    if (c.selection) SelectedRectangle();
    MessageCounter listener;
    // Without this code the counter is still attached but takes only selection changes, so the
    // expected 0 shows that the spectrum depends on someone asking for it.
    if (c.listening) listener.AddMessage(FourCC("Lfft"));
    listener.AddMessage(FourCC("chsl"));
    AddListenerToCommander(w, &listener);
    Key(Qt::Key_Right);
    // An exact count matters for a slice with a selection: the key concerns both the selection and
    // the stack, yet only one spectrum may go out.
    EXPECT_EQ(listener.spectra, c.spectra) << c.name;
    w->RemoveAllListeners();
  }
}

TEST_F(ImageWindowKeysTest, ModifierKeysSetAndClearTheirFlags) {
  const struct {
    int key;
    // A pointer to member lets one loop check a different flag for each key.
    bool TWindow::*flag;
  } cases[] = {
      {Qt::Key_Shift, &TWindow::shiftDown},
      {Qt::Key_Meta, &TWindow::controlDown},
      {Qt::Key_Alt, &TWindow::optionDown},
      {16777441, &TWindow::optionDown},
  };
  for (const auto& c : cases) {
    // All flags start out false, so a true one can only come from the key being tested.
    w->shiftDown = w->controlDown = w->optionDown = false;
    // The event carries no modifiers, so the flag has to follow from the key code itself.
    // sendEvent delivers at once, and the result can be read on the next line.
    QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    EXPECT_TRUE(w->*c.flag) << c.key;
    QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    EXPECT_FALSE(w->*c.flag) << c.key;
  }
  // Mouse events refresh the flags from their modifiers: Alt is Option, Meta is Control.
  UseTool(kHandTool);
  // The loop leaves all three flags false, so the two that are true after this press come from its
  // modifiers, with no key event involved.
  Press(QPoint(10, 10), Qt::AltModifier | Qt::MetaModifier);
  EXPECT_TRUE(w->optionDown);
  EXPECT_TRUE(w->controlDown);
  EXPECT_FALSE(w->shiftDown);
  Release(QPoint(10, 10));
}

}  // namespace
