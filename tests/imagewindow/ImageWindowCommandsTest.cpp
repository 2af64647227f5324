// Opening an image file into a window, the complex-display menu through the
// window, the menu refresh, Paste of overlays, the linking messages, and the
// transforms of a large image.
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TDisplayObjectList.h"
#include "core/LargeArrays.h"
#include "core/Parts.h"
#include "core/TLine.h"
#include "image/ImageFiles.h"
#include "image/ImageScreen.h"
#include "selection/TSelection.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

using namespace imagewindowtest;

namespace {

// Drives image windows through their commands, menus and messages, and checks the image,
// selection, overlays or geometry that results. A typical test shows windows built from generated
// images, sets the shared state a command consults, such as gFrontWindow, gClipBoard or the menu
// runner, issues the command and reads the window's fields. Order matters: the front window must
// be set before an Edit or palette command, and a resize needs processEvents before its effect is
// read. TearDown drops the menu runner and the clipboard's contents, so neither carries over into
// the next test.
class ImageWindowCommandsTest : public ImageWindowTest {
 protected:
  void TearDown() override {
    SetImageMenuRunner(nullptr);
    if (gClipBoard) gClipBoard->AddObjectToClipBoard(nullptr);
    ImageWindowTest::TearDown();
  }
};

// Filled by ScriptedMenu on each run and read by the tests. Entry k of one list belongs to entry k
// of the other, because separators are recorded in both.
QStringList gMenuTexts;
QList<bool> gMenuChecks;
// Must be set before the menu opens. The text has to match an entry exactly, or the run counts as
// a dismissed menu.
QString gMenuChoice;

// Stands in for the on-screen menu so that no test waits for a click. It records the entries first
// and then returns the action matching gMenuChoice, or null when none matches; the position is
// ignored.
QAction* ScriptedMenu(QMenu* menu, QPoint) {
  gMenuTexts.clear();
  gMenuChecks.clear();
  QAction* chosen = nullptr;
  for (QAction* a : menu->actions()) {
    gMenuTexts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    gMenuChecks << a->isChecked();
    if (a->text() == gMenuChoice) chosen = a;
  }
  return chosen;
}

// sendEvent delivers synchronously, so the menu has been recorded and its choice applied when this
// returns. The event can therefore live on the stack.
void SendContextMenu(QWidget* w) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(100, 100));
  QCoreApplication::sendEvent(w, &event);
}

}  // namespace

TEST_F(ImageWindowCommandsTest, OpenImageReadsTheFileAndShowsItInAWindow) {
  // A 2 x 2 float image whose rows are (1, 2) and (3, 4).
  const QString path = TestDataDir("image") + "/real/dm3-2d-f32.dm3";
  ASSERT_TRUE(QFileInfo::exists(path));
  // The answer is queued before OpenImage runs, so that the request for a file finds a path
  // without a user.
  messages.fileAnswers.push_back(path);
  OpenImage();
  // The file also holds a colour thumbnail: no window of its own, only the data.
  ASSERT_EQ(OpenImageWindows().size(), 1);
  // Taking the front element relies on the size assertion above, which ends the test if the list
  // is empty.
  TImageWindow* shown = OpenImageWindows().front();
  ASSERT_NE(shown->image, nullptr);
  ASSERT_EQ(shown->image->width, 2);
  QList<TImageWindow*> windows{shown};
  TImage* image = shown->image;
  EXPECT_EQ(image->name, QStringLiteral("dm3-2d-f32"));
  ASSERT_EQ(image->width, 2);
  EXPECT_EQ(image->Pixel(0, 0), 1.0f);
  // Pixel takes the column first: (1, 0) is the second value of the first row, so swapped axes
  // would give 3 here.
  EXPECT_EQ(image->Pixel(1, 0), 2.0f);
  EXPECT_EQ(image->Pixel(0, 1), 3.0f);
  EXPECT_EQ(image->Pixel(1, 1), 4.0f);
  EXPECT_FALSE(image->modified);
  EXPECT_EQ(image->window, windows[0]);
  // Only the end of the title is compared, which leaves the tag in front of the separator out of
  // this test.
  EXPECT_TRUE(windows[0]->QMainWindow::windowTitle().endsWith(QStringLiteral(" : dm3-2d-f32")));
  // Closing asks nothing: the image is as read.
  QPointer<TImageWindow> w = windows[0];
  // The QPointer turns null only when the window object is destroyed. Together with the flush of
  // pending deletes, it shows that closing also deletes the window.
  EXPECT_TRUE(w->close());
  FlushDeletes();
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(messages.saveQuestions.empty());
}

TEST_F(ImageWindowCommandsTest, ComplexImagesOfferTheTenEntryMenuRealOnesNone) {
  SetImageMenuRunner(ScriptedMenu);
  TImageWindow* real = Show(MakeImage(8, 8, "real"));
  // Emptied just before the event, so an empty list afterwards means that the runner was never
  // called for a real image.
  gMenuTexts.clear();
  SendContextMenu(real);
  EXPECT_TRUE(gMenuTexts.isEmpty());

  auto* image = new TImage(8, 8, nullptr, 90.0f, kComplexFloatData);
  image->SetName("wave");
  image->modified = false;
  // Phase is chosen so that the check mark has to sit on the second entry and not on the first.
  image->complexDisplayMode = kShowPhase;
  TImageWindow* w = Show(image);
  gMenuChoice = QStringLiteral("Display Imaginary Part");
  SendContextMenu(w);
  // Ten entries and one separator make eleven recorded strings.
  EXPECT_EQ(gMenuTexts, QStringList({"Display Modulus", "Display Phase", "Display Modulus Square",
                                     "Display Real Part", "Display Imaginary Part", "-", "Extract Real Part",
                                     "Extract Imaginary Part", "Extract Modulus", "Extract Modulus Square",
                                     "Extract Phase"}));
  // The marks were recorded while the menu was open, so they show the old mode, phase. The next
  // check reads the mode after the choice was applied.
  EXPECT_EQ(gMenuChecks.mid(0, 5), QList<bool>({false, true, false, false, false}));
  EXPECT_EQ(w->image->complexDisplayMode, kShowImaginaryPart);
}

TEST_F(ImageWindowCommandsTest, EditMenuFollowsTheSelectionAndTheClipboard) {
  // The shared actions are found by name among the application's children.
  std::vector<std::unique_ptr<QAction>> actions;
  for (const char* name : {"actionUndo", "actionRedo", "actionCut", "actionCopy", "actionPaste", "actionDelete",
                           "actionDuplicate"}) {
    // The application is the parent so that FindSharedAction can find the action. The unique_ptr
    // still deletes it at the end of the test, and a deleted QObject removes itself from its
    // parent, so it is not deleted twice.
    actions.emplace_back(new QAction(qApp));
    actions.back()->setObjectName(QLatin1String(name));
    // Undo starts enabled and the others disabled, the opposite of what the first refresh should
    // leave for Undo, Copy and Duplicate. Those checks cannot pass on the starting state.
    actions.back()->setEnabled(QByteArray(name) == "actionUndo");
  }
  ASSERT_NE(FindSharedAction("actionCut"), nullptr);
  TImageWindow* w = Show(MakeImage(16, 16));
  gFrontWindow = w;
  gClipBoard->AddObjectToClipBoard(nullptr);
  w->on_actionEditMenuAboutToShow();
  EXPECT_FALSE(FindSharedAction("actionCut")->isEnabled());
  EXPECT_FALSE(FindSharedAction("actionPaste")->isEnabled());
  // Copy and Duplicate need no selection, unlike Cut, which stays disabled until one exists.
  EXPECT_TRUE(FindSharedAction("actionCopy")->isEnabled());
  EXPECT_TRUE(FindSharedAction("actionDuplicate")->isEnabled());
  EXPECT_FALSE(FindSharedAction("actionUndo")->isEnabled());
  TRect r(2, 2, 10, 10);
  w->currentSelection = new TSelection(r, w);
  // The copy fills the clipboard that was emptied above, and this is what enables Paste in the
  // next refresh.
  w->doCommandCopy();
  w->on_actionEditMenuAboutToShow();
  EXPECT_TRUE(FindSharedAction("actionCut")->isEnabled());
  EXPECT_TRUE(FindSharedAction("actionPaste")->isEnabled());
  EXPECT_TRUE(FindSharedAction("actionDelete")->isEnabled());
  // Not the front window: nothing changes.
  gFrontWindow = nullptr;
  // With the selection gone, a refresh for a front window would disable Cut again, as in the first
  // check. Cut staying enabled shows that the handler left the actions alone.
  delete w->currentSelection;
  w->currentSelection = nullptr;
  w->on_actionEditMenuAboutToShow();
  EXPECT_TRUE(FindSharedAction("actionCut")->isEnabled());
}

TEST_F(ImageWindowCommandsTest, APastedLineLands20PixelsFurtherSelected) {
  TImageWindow* from = Show(MakeImage(64, 64, "from"));
  // The client gets the image's own size, so the magnification is 1 and a window pixel equals an
  // image pixel.
  from->resize(64, 64);
  QCoreApplication::processEvents();
  QPoint start(10, 12);
  auto* line = new TLine(start, from, nullptr, nullptr);
  line->endPoint = FPoint(30, 12);
  from->AddObject(line);
  line->Select(true);
  gFrontWindow = from;
  from->doCommandCopy();
  ASSERT_EQ(gClipBoard->objects->count, 1);
  // The line was selected when it was copied, but the clipboard's object is not.
  EXPECT_FALSE(gClipBoard->ClipObject()->IsSelected());

  TImageWindow* to = Show(MakeImage(64, 64, "to"));
  to->resize(64, 64);
  QCoreApplication::processEvents();
  gFrontWindow = to;
  to->doCommandPaste();
  ASSERT_TRUE(to->displayList);
  ASSERT_EQ(to->displayList->count, 1);
  auto* pasted = dynamic_cast<TLine*>(to->displayList->GetListObject(0));
  ASSERT_NE(pasted, nullptr);
  // The pasted line must be an object of its own, not the one that the first window still shows.
  EXPECT_NE(pasted, line);
  EXPECT_TRUE(pasted->IsSelected());
  EXPECT_EQ(to->currentObject, pasted);
  // 20 window pixels at magnification 1.
  EXPECT_NEAR(pasted->startPoint.x, line->startPoint.x + 20, 1e-9);
  EXPECT_NEAR(pasted->startPoint.y, line->startPoint.y + 20, 1e-9);
  // The end moves with the start: 30 + 20 = 50.
  EXPECT_NEAR(pasted->endPoint.x, 50, 1e-9);
}

TEST_F(ImageWindowCommandsTest, ClearDeletesTheSelectionFirstThenSelectedObjects) {
  TImageWindow* w = Show(MakeImage(32, 32));
  gFrontWindow = w;
  QPoint start(4, 4);
  auto* line = new TLine(start, w, nullptr, nullptr);
  w->AddObject(line);
  line->Select(true);
  TRect r(2, 2, 10, 10);
  // An area selection and a selected line now exist together, so the first command has to choose
  // between them.
  w->currentSelection = new TSelection(r, w);
  w->doCommandClear();
  EXPECT_EQ(w->currentSelection, nullptr);
  EXPECT_EQ(w->displayList->count, 1);
  // No area selection is left after the clear, so this cut reaches the line.
  w->doCommandCut();
  EXPECT_EQ(w->displayList->count, 0);
  // The removed line must not remain as the current object, or the window would point at an object
  // no longer in its list.
  EXPECT_EQ(w->currentObject, nullptr);
}

TEST_F(ImageWindowCommandsTest, ChangeImageMessagesReplaceTheImageAndCloseMessagesUnlink) {
  TImageWindow* w = Show(MakeImage(16, 16, "shown"));
  TImageWindow* other = Show(MakeImage(8, 8, "other"));
  // Not listening: nothing happens.
  std::unique_ptr<TImage> wide(MakeImage(24, 12, "wide"));
  TMessage change(kChangeImageMessage, wide.get());
  // The window has not subscribed to this message yet, so it refuses it and keeps its 16 pixel
  // wide image.
  EXPECT_FALSE(w->ListenToMessage(change));
  EXPECT_EQ(w->image->width, 16);
  w->AddMessage(kChangeImageMessage);
  w->ListenToMessage(change);
  EXPECT_EQ(w->image->width, 24);
  EXPECT_NE(w->image, wide.get());  // a copy: the sender keeps its own
  // This is the last pixel of the 24 x 12 image, column 23 of row 11, and its value is 11 x 1000 +
  // 23. The contents came across, not only the size.
  EXPECT_EQ(w->image->Pixel(23, 11), 11023.0f);
  EXPECT_EQ(w->image->window, w);
  // The window keeps its tag when its image is replaced, and the new image takes over the matching
  // number 0.
  EXPECT_STREQ(w->windowTag, "A0");
  EXPECT_EQ(w->image->windowTag, 0);
  // A change message without an image ends the link: the window drops its subscription to this
  // message.
  TMessage stop(kChangeImageMessage, nullptr);
  w->ListenToMessage(stop);
  EXPECT_FALSE(w->messages->SupportsMessage(kChangeImageMessage));

  // The commander comes first and the listener second, so the entry appears in w's list.
  AddListenerToCommander(w, other);
  EXPECT_EQ(w->listeners->count, 1);
  TMessage closes(kWindowClosesMessage, static_cast<TWindow*>(other));
  w->ListenToMessage(closes);
  EXPECT_EQ(w->listeners->count, 0);
}

TEST_F(ImageWindowCommandsTest, ALinkedWindowShowsTheSpectrumOfTheSourceSelection) {
  TImageWindow* source = Show(MakeImage(32, 32, "source"));
  TImageWindow* linked = Show(MakeImage(8, 8, "linked"));
  TRect r(0, 0, 16, 8);
  source->currentSelection = new TSelection(r, source);
  QObject::connect(source, &TImageWindow::selectionChanged, linked, &TImageWindow::on_actionSelectionChanged);
  // Assigning currentSelection directly emits nothing, so the signal is sent by hand. Both windows
  // live in one thread, so the slot has finished when emit returns.
  emit source->selectionChanged(source);
  // The spectrum takes the selection's 16 x 8, neither the source's 32 x 32 nor the 8 x 8 the
  // linked window had.
  EXPECT_EQ(linked->image->width, 16);
  EXPECT_EQ(linked->image->height, 8);
  EXPECT_FALSE(linked->image->realSpace);
  EXPECT_EQ(linked->image->window, linked);
}

TEST_F(ImageWindowCommandsTest, MagnificationCommandsResizeTheWindow) {
  TImageWindow* w = Show(MakeImage(100, 50));
  w->SetMagnification(2.0f);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->size(), QSize(200, 100));
  EXPECT_NEAR(w->magnification, 2.0, 1e-6);
  EXPECT_EQ(w->panX, 0.0);
  w->SizeAndPosition(30, 40, 0.5f);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->geometry(), QRect(30, 40, 50, 25));
  EXPECT_NEAR(w->magnification, 0.5, 1e-6);
  // The corners give 160 - 60 = 100 by 120 - 70 = 50 pixels, the image's own size, so the
  // magnification goes back to 1.
  TRect r(60, 70, 160, 120);
  w->SetWindowRect(&r);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->geometry(), QRect(60, 70, 100, 50));
  EXPECT_NEAR(w->magnification, 1.0, 1e-6);
}

TEST_F(ImageWindowCommandsTest, PaletteCommandsSetTheImagesPaletteInTheFrontWindow) {
  TImageWindow* w = Show(MakeImage(16, 16));
  struct Case {
    const char* slot;
    // Each case expects a kind different from the one before it, 1 to 5, 6, 2 and back to 1, so a
    // slot that does nothing cannot pass on a leftover value.
    int kind;
  } cases[] = {{"doSetBlackBodyPalette", 5}, {"doSetRainbowPalette", 6}, {"doResetIndexedPalette", 2},
               {"doSetGrayScalePalette", 1}};
  gFrontWindow = nullptr;
  w->image->paletteKind = 1;
  // invokeMethod returns false when no slot has this name, which tells a misspelt name apart from
  // a command that did nothing.
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "doSetRainbowPalette"));
  EXPECT_EQ(w->image->paletteKind, 1);  // not in front: nothing
  gFrontWindow = w;
  for (const Case& c : cases) {
    ASSERT_TRUE(QMetaObject::invokeMethod(w, c.slot));
    EXPECT_EQ(w->image->paletteKind, c.kind) << c.slot;
  }
}

TEST_F(ImageWindowCommandsTest, AReceivedSpectrumIsPassedOnFromTheListenersSelection) {
  TImageWindow* source = Show(MakeImage(32, 32, "source"));
  TImageWindow* middle = Show(MakeImage(32, 32, "middle"));
  TImageWindow* last = Show(MakeImage(8, 8, "last"));
  middle->AddMessage(kPowerSpectrumMessage);
  last->AddMessage(kPowerSpectrumMessage);
  AddListenerToCommander(source, middle);
  AddListenerToCommander(middle, last);
  TRect part(0, 0, 16, 16);
  middle->currentSelection = new TSelection(part, middle);
  // One send has to travel the whole chain: the middle window is a listener of the source and the
  // commander of the last window.
  source->SendPowerSpectrum();
  // The middle window shows the spectrum of the whole source, the last one
  // the spectrum of the middle window's 16 x 16 part of it.
  EXPECT_EQ(middle->image->width, 32);
  EXPECT_TRUE(middle->image->pixelArray->complex);
  EXPECT_EQ(last->image->width, 16);
  EXPECT_EQ(last->image->height, 16);
  EXPECT_TRUE(last->image->pixelArray->complex);
}

namespace {

// The largest difference between two arrays of one shape, relative to the
// largest magnitude of the first; 1 when their shapes differ.
double RelativeDifference(const TArray& a, const TArray& b) {
  // A result of 1 lies far above the tolerance of 1e-5 used below, so arrays that cannot be
  // compared fail the test.
  if (a.complex != b.complex || a.FloatCount() != b.FloatCount()) return 1;
  double largest = 0, difference = 0;
  for (long k = 0; k < a.FloatCount(); ++k) {
    largest = std::max(largest, std::fabs(double(a.data[k])));
    difference = std::max(difference, std::fabs(double(a.data[k]) - double(b.data[k])));
  }
  // When the first array holds only zeros there is nothing to divide by, so the absolute
  // difference is returned.
  return largest > 0 ? difference / largest : difference;
}

// Returns the first match in the list of open windows, so the names used with it have to be
// unique.
TImageWindow* WindowNamed(const QString& name) {
  for (TImageWindow* w : OpenImageWindows())
    if (w->image && w->image->name == name) return w;
  return nullptr;
}

}  // namespace

// A transform of a large image asks for its copy and its result as fresh large
// arrays, whose pages are then cleared on every core; the result is the one the
// image's own operation gives.
TEST_F(ImageWindowCommandsTest, TransformsOfALargeImageClearTheirFreshPagesOnEveryCore) {
  if (UsableCores() < 2) GTEST_SKIP() << "one core: nothing to touch in parts";
  constexpr int kSide = 2048;  // 16 MiB of floats, 32 MiB complex
  TImageWindow* source = Show(MakeImage(kSide, kSide, "large"));
  // Edges across the image, so that the spectrum is more than its centre.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) source->image->pixels[size_t(y) * kSide + x] = float((x * 7 + y * 13) % 251);
  // The order counts: the inverse transform starts from the window that the first case opens. The
  // expected function returns either the copy it was given, changed in place, or a new image.
  struct Case {
    const char* title;
    void (TImageWindow::*command)();
    const char* from;  // the window it is given from
    std::function<TImage*(TImage&)> expected;
  } cases[] = {
      {"Fourier Transform of large", &TImageWindow::doFFT, "large",
       [](TImage& copy) { return copy.ForwardTransform() ? &copy : nullptr; }},
      {"Power Spectrum of large", &TImageWindow::doPowerSpectrum, "large",
       [](TImage& copy) { return copy.PowerSpectrum(); }},
      {"Inverse Fourier Transform of Fourier Transform of large", &TImageWindow::doInverseFFT,
       "Fourier Transform of large",
       [](TImage& copy) { return copy.InverseTransform(false, kShowModulus) ? &copy : nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TImageWindow* from = WindowNamed(c.from);
    ASSERT_NE(from, nullptr);
    MakeFrontWindow(from);
    ReleaseRetainedLargeArrays();  // no kept block can serve the command
    // The counter keeps running across commands, so only its growth during this one is compared.
    const long touched = LargeArraysTouchedInPartsCount();
    (from->*c.command)();
    // The copy and the result at least.
    EXPECT_GE(LargeArraysTouchedInPartsCount() - touched, 2);
    TImageWindow* result = WindowNamed(c.title);
    ASSERT_NE(result, nullptr);
    // The expected result is computed on a copy, because the transforms work in place and the
    // window's image is still needed by a later case.
    TImage copy(from->image, nullptr);
    TImage* expected = c.expected(copy);
    ASSERT_NE(expected, nullptr);
    // Its plan may differ from the command's (a measured one made meanwhile).
    EXPECT_LT(RelativeDifference(*expected->pixelArray, *result->image->pixelArray), 1e-5);
    // The power spectrum comes back as a separate image that the test must delete. The other two
    // return the address of the local copy, which must not be deleted.
    if (expected != &copy) delete expected;
  }
}
