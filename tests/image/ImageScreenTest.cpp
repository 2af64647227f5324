// The image on screen: showing it, closing its window, zoom, handles, the
// line trace's events, the complex-display menu, painting and the picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/TObjectWindow.h"
#include "image/ImageScreen.h"
#include "image/TImage.h"
#include "tests/common/TestSupport.h"

namespace {

// A stand-in for the image window: its kind, tag, the image it shows and the
// slots of the complex-display menu.
class FakeImageWindow : public QWidget, public TObjectWindow, public TImageWindowLink {
  Q_OBJECT
 public:
  // An image window unless told otherwise. The menu test passes the graph kind to get a window
  // that offers no menu.
  explicit FakeImageWindow(uint32_t kind = FourCC("iwnd")) : kind_(kind) {}
  uint32_t GetWindowKind() const override { return kind_; }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  QString WindowTagText() const override { return "A1"; }
  // Each call is kept in order, so a test can tell being shown once from being shown twice.
  void SetWindowImage(TImage* image) override { images.push_back(image); }
  std::vector<TImage*> images;
  QStringList calls;

 public slots:
  // These slots override nothing from the base classes. As Qt slots they can be called by name,
  // and each logs its own name, so the menu test can compare the entry chosen with the slot that
  // ran.
  void displayImageModulus() { calls << "displayImageModulus"; }
  void displayImagePhase() { calls << "displayImagePhase"; }
  void displayImageModulusSquare() { calls << "displayImageModulusSquare"; }
  void displayImageRealPart() { calls << "displayImageRealPart"; }
  void displayImageImaginaryPart() { calls << "displayImageImaginaryPart"; }
  void extractImageRealPart() { calls << "extractImageRealPart"; }
  void extractImageImaginaryPart() { calls << "extractImageImaginaryPart"; }
  void extractImageModulus() { calls << "extractImageModulus"; }
  void extractImageModulusSquare() { calls << "extractImageModulusSquare"; }
  void extractImagePhase() { calls << "extractImagePhase"; }

 private:
  uint32_t kind_;
};

// A line trace that records what the image hands it.
class RecordingTrace : public TImageTrace {
 public:
  // The log belongs to the test and must outlive the trace, because the destructor writes to it
  // too. The tests therefore declare the log before the image.
  explicit RecordingTrace(QStringList* log) : log_(log) {}
  ~RecordingTrace() override { *log_ << "deleted"; }
  void SetTraceData() override { *log_ << "data"; }
  void Draw(QPainter&) override {}
  // Every point left of x = 5 hits the trace, whatever its y, so a test chooses hit or miss by x
  // alone.
  bool InObject(QPoint& p) override { return p.x() < 5; }
  void Select(bool s) override { selected_ = s; }
  bool IsSelected() override { return selected_; }
  // Press and move report true, so an event passed on to the trace can be told from one the image
  // did not take.
  bool mousePressEvent(QMouseEvent*, int) override { *log_ << "press"; return true; }
  bool mouseMoveEvent(QMouseEvent*, int) override { *log_ << "move"; return true; }
  void Shift(short dx, short dy) override { *log_ << QString("shift %1 %2").arg(dx).arg(dy); }

 private:
  QStringList* log_;
  bool selected_ = false;
};

QMouseEvent Mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The same point serves as local and global position, and the left button counts as held even
  // for moves, as in a drag.
  return QMouseEvent(type, at, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

struct HookLog {
  // The hook is a plain function without an object, so its record is static. It is cleared before
  // each test.
  static inline std::vector<TImage*> shown;
  static bool Take(TImage* image, QWidget*, TRect*) {
    // Only the pointer is kept. An image that was made just to be shown has to be deleted by the
    // test that provoked it.
    shown.push_back(image);
    return true;
  }
};

class ImageScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HookLog::shown.clear();
    SetImageDisplayHook(HookLog::Take);
  }
  void TearDown() override {
    // Both hooks are global, so they are removed after each test even if an assertion ended it
    // early.
    SetImageDisplayHook(nullptr);
    SetImageMenuRunner(nullptr);
  }
};

}  // namespace

TEST_F(ImageScreenTest, DisplayOpensAWindowByDisplayModeAndATableOpensNone) {
  struct Case { ImageDisplayMode mode; bool opens; };
  // A table and the value 9, which is no mode used here, open nothing. The image still counts as
  // displayed afterwards, as the checks below show for every mode.
  for (Case c : {Case{kDisplayImageWindow, true}, Case{kDisplayRealRowGraph, true}, Case{kDisplayGraph, true},
                 Case{kDisplayComplexRowGraph, true}, Case{kDisplayTable, false}, Case{9, false}}) {
    SCOPED_TRACE(c.mode);
    HookLog::shown.clear();
    TImage image(6, 4, nullptr, 60.0f);
    image.SetDisplayType(c.mode);
    EXPECT_EQ(image.Display(nullptr, nullptr), c.opens);
    EXPECT_TRUE(image.isDisplayed);
    EXPECT_EQ(HookLog::shown.size(), c.opens ? 1u : 0u);
    if (c.mode == kDisplayImageWindow) {
      EXPECT_NE(image.displayImage, nullptr);
      // At 60 degrees 6 x 4 is sheared to 8 x 3, from 4 * 0.5 + 6 and 4 * 0.866 rounded. The
      // inclusive bounds are then (0, 0, 7, 2).
      TRect shown = image.getImageRect();
      EXPECT_EQ(image.bounds, TRect(0, 0, shown.right - 1, shown.bottom - 1));  // inclusive
    }
  }
}

TEST_F(ImageScreenTest, DisplayInsideAGivenWindowOnlyRecordsIt) {
  QWidget host;
  TImage image(8, 5);
  // Given with exclusive right and bottom, 30 and 40, and kept in the image as inclusive 29 and
  // 39.
  TRect part(10, 20, 30, 40);
  EXPECT_TRUE(image.DisplayAtPosition(3, 4, &host, &part));
  EXPECT_EQ(image.window, &host);
  EXPECT_EQ(image.bounds, TRect(10, 20, 29, 39));
  EXPECT_EQ(image.displayPositionX, 3);
  EXPECT_EQ(image.displayPositionY, 4);
  EXPECT_TRUE(HookLog::shown.empty());
  // The host lives on the stack and is not the image's to close, so the link is cut before both go
  // out of scope.
  image.window = nullptr;
}

TEST_F(ImageScreenTest, ASecondDisplayShowsTheSameWindowAgainAndCloseDeletesIt) {
  // On the heap, because CloseWindow deletes the window.
  auto* window = new FakeImageWindow;
  // A QPointer turns null when its object is destroyed, so the deletion can be checked without
  // touching freed memory. No event loop runs here, so the deletion has to be immediate.
  QPointer<QWidget> alive(window);
  TImage image(8, 5);
  image.window = window;
  EXPECT_TRUE(image.Display(nullptr, nullptr));
  EXPECT_TRUE(HookLog::shown.empty());  // no new window
  ASSERT_EQ(window->images.size(), 1u);
  EXPECT_EQ(window->images[0], &image);

  image.CloseWindow();
  EXPECT_EQ(image.window, nullptr);
  EXPECT_TRUE(alive.isNull());
  image.CloseWindow();  // no window: nothing happens
}

TEST_F(ImageScreenTest, ZoomClicksFollowTheModifiers) {
  struct Case { Qt::KeyboardModifiers modifiers; float factor; TRect bounds; };
  // Alt inverts the factor and Shift makes the step larger: 1.1 and its inverse 0.909091, 2 and
  // its inverse 0.5. Halves round away from zero, so doubling 49.5 about 49.5 gives -49.5 and
  // 148.5, kept as -50 and 149.
  const Case cases[] = {
      {Qt::NoModifier, 1.1f, TRect(-5, -5, 104, 104)},  // half extent 54.45 -> 54 about 49.5
      {Qt::AltModifier, 0.909091f, TRect(5, 5, 95, 95)},  // 45 about 49.5: 4.5 and 94.5 round away
      {Qt::ShiftModifier, 2.0f, TRect(-50, -50, 149, 149)},
      {Qt::ShiftModifier | Qt::AltModifier, 0.5f, TRect(26, 26, 74, 74)},  // 24 about 49.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    TImage image(100, 100);
    TRect start(0, 0, 99, 99);
    image.SetRect(start);
    QMouseEvent press = Mouse(QEvent::MouseButtonPress, QPointF(50, 50), c.modifiers);
    EXPECT_TRUE(image.mousePressEvent(&press, 1));
    EXPECT_FLOAT_EQ(float(image.magnification), c.factor);
    EXPECT_EQ(image.bounds, c.bounds);
  }
}

TEST_F(ImageScreenTest, CornerHandlesResizeKeepingTheProportions) {
  TImage image(200, 100);
  // Inclusive corners: 10 to 209 is 200 pixels and 10 to 109 is 100, so the image starts at its
  // natural size.
  TRect start(10, 10, 209, 109);
  image.SetRect(start);
  QPoint corner(209, 109);
  EXPECT_FALSE(image.InHandles(corner));  // not selected: no handles
  image.Select(true);
  ASSERT_TRUE(image.InObject(corner));
  // The hit test also prepares the drag. It stores which part was hit and, for a corner, the
  // opposite corner as the fixed point that the move below works from.
  EXPECT_EQ(image.partCode, 6);
  EXPECT_EQ(image.dragX, 10);  // the opposite corner stays
  EXPECT_EQ(image.dragY, 10);
  // The pointer is 390 to the right of the anchor but only 50 below it. At 2 to 1 the smaller
  // extent decides, so the width follows the height.
  QMouseEvent move = Mouse(QEvent::MouseMove, QPointF(400, 60));
  // The return value is false although the bounds have changed, so it does not tell whether the
  // image was resized.
  EXPECT_FALSE(image.mouseMoveEvent(&move, 0));
  EXPECT_EQ(image.bounds, TRect(10, 10, 110, 60));  // y 50 below the anchor: 100 wide
  // Inclusive bounds from 10 to 110 span 101 pixels, hence 101 and not 100 over the natural width
  // of 200.
  EXPECT_DOUBLE_EQ(image.magnification, 101.0 / 200);

  struct Case { QPoint grab; int code; };
  // Corners are numbered clockwise from the top left as 2, 4, 6, 8, with 1 for the inside and 0
  // for a miss. The point (11, 9) lies just above the image and still grabs its corner.
  for (Case c : {Case{QPoint(11, 9), 2}, Case{QPoint(108, 12), 4}, Case{QPoint(12, 58), 8}, Case{QPoint(50, 30), 1}}) {
    EXPECT_TRUE(image.InObject(c.grab));
    EXPECT_EQ(image.partCode, c.code) << c.grab.x() << "," << c.grab.y();
  }
  QPoint outside(300, 300);
  EXPECT_FALSE(image.InObject(outside));
  EXPECT_EQ(image.partCode, 0);
}

TEST_F(ImageScreenTest, DoubleClicksResetTheZoomOrShowACopy) {
  TImage image(40, 20);
  TRect zoomed(0, 0, 81, 41);
  image.SetRect(zoomed);
  image.magnification = 2;
  QMouseEvent click = Mouse(QEvent::MouseButtonDblClick, QPointF(5, 5));
  EXPECT_TRUE(image.mouseDoubleClickEvent(&click, 1));
  EXPECT_EQ(image.magnification, 1.0);
  // The middle of 0 to 81 is 40 in whole numbers, and half the natural width of 40 on either side
  // gives 20 and 60.
  EXPECT_EQ(image.bounds, TRect(20, 10, 60, 30));  // centre (40, 20)

  // The second argument decides what a double click does: 1 reset the zoom above, 0 shows a copy
  // through the display hook.
  EXPECT_TRUE(image.mouseDoubleClickEvent(&click, 0));
  ASSERT_EQ(HookLog::shown.size(), 1u);
  // The hook only noted the pointer, so the test takes over the copy and deletes it.
  std::unique_ptr<TImage> copy(HookLog::shown[0]);
  EXPECT_NE(copy.get(), &image);
  EXPECT_EQ(copy->Width(), 40);
}

TEST_F(ImageScreenTest, TheLineTraceTakesPressesMovesAndKeys) {
  QStringList log;
  TImage image(20, 20);
  // Without a trace an arrow key is not taken, so it stays free for others.
  EXPECT_FALSE(image.keyPressEvent(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier).get()));
  // The image owns the trace from here on and deletes it, which the "deleted" entries below prove.
  image.lineTrace = new RecordingTrace(&log);

  // 2.4 lies within the trace's first 5 pixels, so the press selects it and is passed on. The
  // press at x = 9 further down misses and deselects it.
  QMouseEvent onTrace = Mouse(QEvent::MouseButtonPress, QPointF(2.4, 3));
  EXPECT_TRUE(image.mousePressEvent(&onTrace, 0));
  EXPECT_TRUE(image.lineTrace->IsSelected());
  QMouseEvent move = Mouse(QEvent::MouseMove, QPointF(3, 3));
  EXPECT_TRUE(image.mouseMoveEvent(&move, 0));
  QMouseEvent offTrace = Mouse(QEvent::MouseButtonPress, QPointF(9, 3));
  EXPECT_FALSE(image.mousePressEvent(&offTrace, 0));
  EXPECT_FALSE(image.lineTrace->IsSelected());

  struct Case { int key; const char* entry; };
  // Each arrow moves the trace by one pixel, with y growing downwards, so Up is -1.
  for (Case c : {Case{Qt::Key_Left, "shift -1 0"}, Case{Qt::Key_Up, "shift 0 -1"}, Case{Qt::Key_Right, "shift 1 0"},
                 Case{Qt::Key_Down, "shift 0 1"}}) {
    QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
    EXPECT_TRUE(image.keyPressEvent(&key));
    EXPECT_EQ(log.last(), c.entry);
  }
  image.Shift(2, 3);  // the trace moves with the image
  EXPECT_EQ(log.last(), "shift 2 3");
  // X alone is not a command; only with Control does it cut the trace.
  QKeyEvent plainX(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
  EXPECT_FALSE(image.keyPressEvent(&plainX));
  QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(image.keyPressEvent(&cut));
  EXPECT_EQ(image.lineTrace, nullptr);
  EXPECT_EQ(log.last(), "deleted");
  EXPECT_EQ(log.mid(0, 2), QStringList({"press", "move"}));

  image.lineTrace = new RecordingTrace(&log);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(image.keyPressEvent(&del));
  EXPECT_FALSE(image.keyPressEvent(&del));  // nothing left to delete
  image.lineTrace = new RecordingTrace(&log);
  QMouseEvent tracePress = Mouse(QEvent::MouseButtonPress, QPointF(1, 1));
  // Tool 25 takes the press and deletes the trace without putting a new one in its place. Tool 18
  // takes the press too, while tool 7 leaves it unhandled.
  EXPECT_TRUE(image.mousePressEvent(&tracePress, 25));  // the line tool drops the old trace
  EXPECT_EQ(image.lineTrace, nullptr);
  EXPECT_TRUE(image.mousePressEvent(&tracePress, 18));
  EXPECT_FALSE(image.mousePressEvent(&tracePress, 7));
}

TEST_F(ImageScreenTest, UpdateRecomputesTheAttachedTrace) {
  QStringList log;
  TImage image(4, 4);
  image.lineTrace = new RecordingTrace(&log);
  // Update passes over images that were never drawn, so the flag is needed for the trace to be
  // recomputed.
  image.isDisplayed = true;
  image.Update(true);
  EXPECT_EQ(log, QStringList({"data"}));
}

TEST_F(ImageScreenTest, ComplexImagesInImageWindowsOfferTheDisplayMenu) {
  // The menu runner captures nothing, so the entries it sees and the one it should pick are
  // static.
  static QStringList texts;
  static QList<bool> checked;
  static QString choose;
  // The runner stands in for the open menu: it copies down the entries and returns the one whose
  // text matches, or null as if the user had dismissed the menu.
  SetImageMenuRunner([](QMenu* menu, QPoint) -> QAction* {
    texts.clear();
    checked.clear();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      // The separator is listed as well, so the positions in texts and checked agree.
      texts << (a->isSeparator() ? QString("-") : a->text());
      checked << a->isChecked();
      if (a->text() == choose) chosen = a;
    }
    return chosen;
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(100, 100));

  FakeImageWindow imageWindow, graphWindow(FourCC("igrf"));
  TImage real(4, 4);
  real.window = &imageWindow;
  EXPECT_FALSE(real.contextMenuEvent(&event));
  TImage complexInGraph(4, 4, nullptr, 90.0f, kComplexFloatData);
  complexInGraph.window = &graphWindow;
  EXPECT_FALSE(complexInGraph.contextMenuEvent(&event));
  // Neither a real image nor a complex one in a graph window got as far as the runner, or its
  // entries would be listed here.
  EXPECT_TRUE(texts.isEmpty());

  TImage complex(4, 4, nullptr, 90.0f, kComplexFloatData);
  complex.window = &imageWindow;
  complex.complexDisplayMode = kShowRealPart;
  choose = "Extract Phase";
  EXPECT_TRUE(complex.contextMenuEvent(&event));
  EXPECT_EQ(texts, QStringList({"Display Modulus", "Display Phase", "Display Modulus Square", "Display Real Part",
                                "Display Imaginary Part", "-", "Extract Real Part", "Extract Imaginary Part",
                                "Extract Modulus", "Extract Modulus Square", "Extract Phase"}));
  // Only the fourth entry, the real part, is ticked, as set by complexDisplayMode. The extract
  // entries are actions and carry no tick.
  EXPECT_EQ(checked, QList<bool>({false, false, false, true, false, false, false, false, false, false, false}));
  EXPECT_EQ(imageWindow.calls, QStringList({"extractImagePhase"}));
  choose = "Display Phase";
  EXPECT_TRUE(complex.contextMenuEvent(&event));
  choose = "";
  EXPECT_TRUE(complex.contextMenuEvent(&event));  // dismissed: nothing called
  EXPECT_EQ(imageWindow.calls, QStringList({"extractImagePhase", "displayImagePhase"}));
  // The images are destroyed before the two windows on the stack, so they are all detached first.
  real.window = complexInGraph.window = complex.window = nullptr;
}

TEST_F(ImageScreenTest, CalibrationUnitStringsFollowTheUnitKind) {
  struct Case { int kind; const char* unit; const char* value; };
  // Only kind 6 has two different strings, an energy for the axis and counts for the value.
  const Case cases[] = {{0, "Pixels", "Pixels"}, {1, "A", "A"},       {2, "nm", "nm"},       {3, "1/Pixels", "1/Pixels"},
                        {4, "1/A", "1/A"},       {5, "1/nm", "1/nm"}, {6, "eV", "Counts"}, {7, "1/nm", "1/nm"},
                        {-1, "1/nm", "1/nm"}};
  TImage image(2, 2);
  for (const Case& c : cases) {  // kinds outside 0..6 leave the last strings
    // The case before left "eV" and "Counts", so kind 5 is set first to give known strings. Kind 7
    // must then leave them alone, and -1 after it finds the same ones.
    if (c.kind == 7) {
      image.unitKind = 5;
      image.UpdateCalibrationUnitString();
    }
    image.unitKind = c.kind;
    image.UpdateCalibrationUnitString();
    EXPECT_STREQ(image.unitString, c.unit) << c.kind;
    EXPECT_STREQ(image.valueUnitString, c.value) << c.kind;
  }
}

TEST_F(ImageScreenTest, DrawingKeepsTheAspectWhenAskedAndARowDrawsNothing) {
  const float data[] = {0, 1, 0, 1, 0, 1, 0, 1};  // 4 x 2 stripes
  TImage image(4, 2, data);
  QImage canvas(100, 100, QImage::Format_RGB32);
  canvas.fill(Qt::red);
  {
    // The inner block ends the painter, so the drawing is finished before pixels of the canvas are
    // read.
    QPainter p(&canvas);
    TRect target(0, 0, 100, 100);
    image.Draw(p, target, true);
  }
  // 4 x 2 fitted into 100 x 100 becomes 100 x 50, centred with 25 rows free above and below, so it
  // covers rows 25 to 74.
  EXPECT_EQ(image.bounds, TRect(0, 25, 99, 74));
  EXPECT_TRUE(image.isDisplayed);
  EXPECT_EQ(canvas.pixel(50, 10), qRgb(255, 0, 0));  // above the picture
  // Each column is 25 pixels wide: x = 10 falls in the first, value 0, and x = 30 in the second,
  // value 1. The data range is spread from black to white.
  EXPECT_EQ(canvas.pixel(10, 50), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(30, 50), qRgb(255, 255, 255));

  const float row[] = {1, 2, 3};
  TImage graph(3, 1, row);
  TRect start(5, 5, 20, 20);
  graph.SetRect(start);
  canvas.fill(Qt::red);
  {
    QPainter p(&canvas);
    TRect target(0, 0, 100, 100);
    graph.Draw(p, target, false);
  }
  // A one-row image is a graph and has no picture. Its bounds become an empty rectangle in
  // inclusive form, whatever was set before, and the canvas stays red.
  EXPECT_EQ(graph.bounds, TRect(0, 0, -1, -1));
  EXPECT_EQ(canvas.pixel(50, 50), qRgb(255, 0, 0));
}

TEST_F(ImageScreenTest, ASelectedImageIsFramedWithCornerHandles) {
  TImage image(20, 20);  // flat: mid grey
  TRect where(10, 10, 29, 29);
  image.SetRect(where);
  image.Select(true);
  QImage canvas(50, 50, QImage::Format_RGB32);
  // Blue is used for neither the frame, the handles nor the picture, so whatever is still blue was
  // not painted.
  canvas.fill(Qt::blue);
  {
    QPainter p(&canvas);
    // Without a target the image is drawn into its own bounds, which must come out unchanged.
    image.Draw(p);
  }
  EXPECT_EQ(image.bounds, TRect(10, 10, 29, 29));
  EXPECT_EQ(canvas.pixel(7, 7), qRgb(0, 255, 0));    // handle square from corner - 3
  EXPECT_EQ(canvas.pixel(31, 31), qRgb(0, 255, 0));  // to corner + 3
  // A point on the top edge, midway between two handles, where only the frame can be.
  EXPECT_EQ(canvas.pixel(20, 10), qRgb(255, 0, 0));  // the frame
  EXPECT_NE(canvas.pixel(20, 20), qRgb(0, 0, 255));  // the picture
  EXPECT_EQ(canvas.pixel(40, 40), qRgb(0, 0, 255));
}

TEST_F(ImageScreenTest, ThePictureHasEvenSides) {
  std::vector<float> data(101 * 57);
  // Each row of 101 counts up from 0, so the first pixel of a row is the darkest. Stepping by the
  // cut width of 100 instead would put 300 % 101 = 98 at the start of row 3, and the grey check
  // below would fail.
  for (size_t i = 0; i < data.size(); ++i) data[i] = float(i % 101);
  TImage image(101, 57, data.data());
  const QImage picture = image.qImage();
  EXPECT_EQ(picture.size(), QSize(100, 56));
  EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
  // After qImage the bounds are the exclusive rectangle of the even size, not the inclusive form
  // that Display leaves.
  EXPECT_EQ(image.bounds, TRect(0, 0, 100, 56));
  EXPECT_EQ(qGray(picture.pixel(0, 3)), 0);
  const QByteArray bytes = image.getPixels();
  // Four bytes for each pixel of the cut picture and no padding between rows: 22400 in all.
  EXPECT_EQ(bytes.size(), 100 * 56 * 4);
}

#include "ImageScreenTest.moc"
