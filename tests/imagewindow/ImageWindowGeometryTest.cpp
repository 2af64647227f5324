// Window tags, the window's size against the screen, the fit of the image to
// the client area, the point conversions and the zoom arithmetic, and captures.
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>
#include <QPointer>
#include <cmath>

#include "core/Numerics.h"
#include "imagewindow/ImageWindowTags.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

using namespace imagewindowtest;

namespace {

// Checks the numbers behind an image window: its tag and title, its size on the screen, the
// mapping between window and image points, zoom, and captures. One relation runs through most
// tests, window = image x magnification + pan, with imageRect as the drawn rectangle that follows
// from it. Tests set these fields or resize the window, then compare with figures worked out by
// hand; after a resize, processEvents must run before the fit is read. Tags are taken from one
// table shared by the windows, so the tag tests depend on the order in which windows open and
// close.
QString TitleOf(TImageWindow* w) { return w->QMainWindow::windowTitle(); }

}  // namespace

// ---- tags

TEST_F(ImageWindowTest, FirstWindowIsA0AndAClosedTagIsTakenAgain) {
  TImageWindow* a0 = Show(MakeImage(8, 8, "first"));
  TImageWindow* a1 = Show(MakeImage(8, 8, "second"));
  EXPECT_STREQ(a0->windowTag, "A0");
  EXPECT_STREQ(a1->windowTag, "A1");
  EXPECT_EQ(a0->image->windowTag, 0);
  EXPECT_EQ(TitleOf(a1), QStringLiteral("A1 : second"));
  // Deleting the window frees number 0. The next window takes the lowest free number, A0, and the
  // one after it skips A1, which is still open, and gets A2.
  delete a0;
  TImageWindow* again = Show(MakeImage(8, 8, "third"));
  EXPECT_STREQ(again->windowTag, "A0");
  TImageWindow* next = Show(MakeImage(8, 8, "fourth"));
  EXPECT_STREQ(next->windowTag, "A2");
}

TEST_F(ImageWindowTest, StoredTagNumbersAreKeptAndTooLargeOnesBecome499) {
  struct Case {
    int16_t stored;
    const char* tag;
    // 499 is the last valid number and 500 the first invalid one, so both sides of the limit are
    // covered.
    bool message;
  } cases[] = {{7, "A7", false}, {499, "A499", false}, {600, "A499", true}, {500, "A499", true}};
  for (const Case& c : cases) {
    // Cleared for each case, so that a message from the case before is not counted again.
    messages.captured.clear();
    TImage* image = MakeImage(8, 8, "tagged");
    image->windowTag = c.stored;
    TImageWindow* w = Show(image);
    EXPECT_STREQ(w->windowTag, c.tag) << c.stored;
    // The number stored in the image is corrected along with the tag: 600 becomes 499.
    EXPECT_EQ(image->windowTag, ImageWindowTagNumber(c.tag)) << c.stored;
    const std::vector<QString> said = messages.messages();
    if (c.message) {
      ASSERT_EQ(said.size(), 1u) << c.stored;
      EXPECT_EQ(said[0], QStringLiteral("Please use a window tag in the range 0-499"));
    } else {
      EXPECT_TRUE(said.empty()) << c.stored;
    }
    // Deleting the window gives its tag back, which matters because three of the four cases end on
    // A499.
    delete w;
  }
}

TEST_F(ImageWindowTest, WithAllTagsTakenTheTitleStartsWithTheSeparatorAndNoFlagIsFreed) {
  unsigned char* table = ImageWindowTagTable();
  // One byte per tag, where 1 means taken, so this leaves no free tag for the window below.
  std::memset(table, 1, kImageWindowTagCount);
  TImage* image = MakeImage(8, 8, "crowded");
  TImageWindow* w = Show(image);
  EXPECT_STREQ(w->windowTag, "");
  // A number of -1 marks an image whose window has no tag.
  EXPECT_EQ(image->windowTag, -1);
  EXPECT_EQ(TitleOf(w), QStringLiteral(" : crowded"));
  delete w;
  // A window without a tag must not clear an entry when it goes, or a number still in use would be
  // handed out again.
  for (int n = 0; n < kImageWindowTagCount; ++n) ASSERT_EQ(table[n], 1) << n;
}

TEST_F(ImageWindowTest, TitlesAreCutTo255BytesOnACharacterBoundary) {
  // 200 two-byte characters: "A0 : " (5 bytes) + 250 bytes fit, the 126th character does not.
  const QString name(200, QChar(0x00e9));
  EXPECT_EQ(ImageWindowTitle("A0", name).toUtf8().size(), 255);
  // The prefix is one byte longer here: 6 + 250 = 256 is too much, so only 124 characters fit, 6 +
  // 248 = 254.
  EXPECT_EQ(ImageWindowTitle("A10", name).toUtf8().size(), 254);
  EXPECT_EQ(ImageWindowTitle("A0", QString()), QStringLiteral("A0 : untitled"));
}

TEST_F(ImageWindowTest, ImagesAreFoundByTagAndByNameIgnoringCase) {
  Show(MakeImage(8, 8, "Alpha"));
  Show(MakeImage(8, 8, "Beta"));
  TImage* third = MakeImage(8, 8, "Gamma");
  // Asks for tag 3 while 0 and 1 are in use, so the number found must be the stored one and not
  // the next free one.
  third->windowTag = 3;
  Show(third);
  EXPECT_EQ(FindImageWithWindowTag("a3"), third);
  EXPECT_EQ(FindImageWithWindowTag("A3"), third);
  EXPECT_EQ(FindImageWithWindowTag("A4"), nullptr);
  EXPECT_EQ(FindImageWithWindowName("gAMMA"), third);
  // Case is ignored, but the whole name has to match: a leading part finds nothing.
  EXPECT_EQ(FindImageWithWindowName("Gamm"), nullptr);
  EXPECT_EQ(FindImageWithWindowName(nullptr), nullptr);
}

// ---- size and fit

TEST_F(ImageWindowTest, ALargeImageOpensFittedToTheScreenArea) {
  NextWindowAt(150, 90);
  TImageWindow* w = Show(MakeImage(2000, 1000));
  // The frame stays on the screen: the window moves left by its right border
  // (the platform's, or 4 pixels while none is known).
  EXPECT_EQ(w->geometry().y(), 90);
  EXPECT_GE(w->geometry().x(), 146);
  EXPECT_LT(w->geometry().x(), 150);
  // 1439 is the last pixel column of a screen area 1440 pixels wide.
  EXPECT_LE(w->frameGeometry().right(), 1439);
  // Width limited to 1440 - 150; the height follows the aspect: 1000 x 1290 / 2000.
  EXPECT_EQ(w->width(), 1290);
  EXPECT_EQ(w->height(), 645);
  // 1290 / 2000 = 0.645, the same factor that turns the height of 1000 into 645.
  EXPECT_NEAR(w->magnification, 0.645, 1e-6);
  EXPECT_EQ(w->contentSize[0], 1290);
  EXPECT_EQ(w->contentSize[1], 645);
}

// The cases follow from a screen area of 1440 x 900 and a smallest side of 16. At (150, 90) that
// leaves 1290 x 810, and the other side is scaled by the same factor to keep the aspect.
TEST_F(ImageWindowTest, IdealSizesFollowTheLimitsInOrder) {
  struct Case {
    int w, h, x, y;
    double iw, ih;
  } cases[] = {
      {2000, 1000, 150, 90, 1290, 645},  // too wide
      {400, 2000, 150, 90, 162, 810},    // too high: 400 x 810 / 2000
      {4, 4, 150, 90, 16, 16},           // too small both ways
      {8, 100, 150, 90, 16, 200},        // narrow: 100 x 16 / 8
      {100, 8, 150, 90, 200, 16},        // low: 100 x 16 / 8
      {640, 480, 150, 90, 640, 480},     // fits
  };
  for (const Case& c : cases) {
    TImageWindow* w = Show(MakeImage(c.w, c.h));
    // Showing a small image magnifies it, a 4 x 4 one by 64, so the factor is put back to 1 before
    // the ideal size is asked for.
    w->magnification = 1.0;
    TPoint at(c.x, c.y);
    const QSizeF size = w->GetIdealSize(at);
    EXPECT_EQ(size.width(), c.iw) << c.w << " x " << c.h;
    EXPECT_EQ(size.height(), c.ih) << c.w << " x " << c.h;
    // The call also updates imageRect. Its corners are built so that right() - left() is the
    // width, which makes Qt's own width() one larger.
    EXPECT_EQ(w->imageRect, QRect(QPoint(0, 0), QPoint(int(c.iw), int(c.ih))));
    delete w;
  }
}

TEST_F(ImageWindowTest, ASmallImageOpensMagnifiedByAWholeFactorToAVisibleSize) {
  struct Case {
    int w, h;
    double zoom;  // the smallest whole factor that brings the longer side to 256
  } cases[] = {{4, 4, 64}, {2, 2, 128}, {20, 12, 13}, {24, 16, 11}, {255, 10, 2}, {256, 256, 1}, {640, 480, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    TImageWindow* w = Show(MakeImage(c.w, c.h));
    EXPECT_NEAR(w->magnification, c.zoom, 1e-6);
    EXPECT_GE(std::max(w->ClientSize().width(), w->ClientSize().height()), 256);
    // Whole: the drawn image lies inside the client.
    const QRect drawn = w->GetImageWindowRect();
    EXPECT_LE(drawn.right() - 1, w->ClientSize().width());
    EXPECT_LE(drawn.bottom() - 1, w->ClientSize().height());
    delete w;
  }
}

TEST_F(ImageWindowTest, ResizingKeepsTheAspectAndThePan) {
  TImageWindow* w = Show(MakeImage(400, 200));
  w->resize(400, 200);
  QCoreApplication::processEvents();
  EXPECT_NEAR(w->magnification, 1.0, 1e-6);
  // The two pan values differ in size and sign, so a lost or swapped pan shows up in imageRect.
  w->panX = 7;
  w->panY = -3;
  // Twice as wide, same height: the height still limits the picture.
  w->resize(800, 200);
  QCoreApplication::processEvents();
  // The smaller of 800 / 400 = 2 and 200 / 200 = 1 decides.
  EXPECT_NEAR(w->magnification, 1.0, 1e-6);
  EXPECT_EQ(w->panX, 7);
  EXPECT_EQ(w->imageRect, QRect(QPoint(7, -3), QPoint(7 + 400, -3 + 200)));
  // Half the height: the picture halves.
  w->resize(800, 100);
  QCoreApplication::processEvents();
  EXPECT_NEAR(w->magnification, 0.5, 1e-6);
  EXPECT_EQ(w->imageRect.right() - w->imageRect.left(), 200);
}

TEST_F(ImageWindowTest, AnObliqueImageFitsItsShearedExtent) {
  TImage* image = MakeImage(100, 100);
  image->axisAngle = 60.0f;
  TImageWindow* w = Show(image);
  w->resize(300, 300);
  QCoreApplication::processEvents();
  // Extent at 1: 100 + 100 cos 60 = 150 wide, 100 sin 60 = 86.6 high: the width limits.
  EXPECT_NEAR(w->magnification, 2.0, 1e-5);
  EXPECT_EQ(w->imageRect.right() - w->imageRect.left(), 300);
  // The height follows the same factor: 2 x 86.6 = 173.2, rounded to 173.
  EXPECT_EQ(w->imageRect.bottom() - w->imageRect.top(), inear(300.0 / (150.0 / (100.0 * std::sin(M_PI / 3)))));
}

// ---- conversions

TEST_F(ImageWindowTest, PointConversionsRoundAsTheOperandTypeSays) {
  TImageWindow* w = Show(MakeImage(64, 64));
  w->magnification = 2.0;
  w->panX = 10.0;
  w->panY = 10.0;
  struct Case {
    int window;
    double exact;
    int truncated, rounded;
  } cases[] = {{15, 2.5, 2, 3}, {5, -2.5, -2, -3}, {10, 0.0, 0, 0}, {13, 1.5, 1, 2}};
  for (const Case& c : cases) {
    FPoint f(c.window, c.window);
    w->WindowToImagePoint(f);
    EXPECT_DOUBLE_EQ(f.x, c.exact) << c.window;
    QPointF qf(c.window, c.window);
    w->ScreenToObject(qf);
    EXPECT_DOUBLE_EQ(qf.y(), c.exact) << c.window;
    QPoint q(c.window, c.window);
    w->ScreenToObject(q);
    // QPoint results are cut towards zero, so -2.5 becomes -2, while the TPoint below rounds
    // halves away from zero to -3.
    EXPECT_EQ(q.x(), c.truncated) << c.window;
    TPoint t(c.window, c.window);
    w->ScreenToObject(t);
    EXPECT_EQ(t.x, c.rounded) << c.window;
    EXPECT_DOUBLE_EQ(w->ScreenToObjectX(double(c.window)), c.exact);
    // The argument's type picks the overload: a double keeps the fraction and an int is rounded.
    EXPECT_EQ(w->ScreenToObjectX(c.window), c.rounded);
  }
  FPoint back(2.5, -2.5);
  w->ImageToWindowPoint(back);
  EXPECT_DOUBLE_EQ(back.x, 15.0);
  EXPECT_DOUBLE_EQ(back.y, 5.0);
  QPoint qb(-3, 4);
  w->ObjectToScreen(qb);
  // -3 x 2 + 10 = 4 and 4 x 2 + 10 = 18.
  EXPECT_EQ(qb, QPoint(4, 18));
}

TEST_F(ImageWindowTest, RectangleConversionsUseTheirAxes) {
  TImageWindow* w = Show(MakeImage(64, 64));
  w->magnification = 2.0;
  w->panX = 10.0;
  // The pans differ between the axes here, so using the wrong one gives a wrong number.
  w->panY = 20.0;
  FRect f;
  f.left = 14;
  f.top = 24;
  f.right = 30;
  f.bottom = 41;
  w->ScreenToObject(f);
  EXPECT_DOUBLE_EQ(f.left, 2.0);
  EXPECT_DOUBLE_EQ(f.top, 2.0);
  EXPECT_DOUBLE_EQ(f.right, 10.0);
  EXPECT_DOUBLE_EQ(f.bottom, 10.5);
  TRect t(15, 25, 31, 41);
  w->ScreenToObject(t);
  EXPECT_EQ(t, TRect(3, 3, 11, 11));  // 2.5 -> 3, 10.5 -> 11
  QRectF qf(14, 24, 16, 17);
  w->ScreenToObject(qf);
  // The pan shifts only the position. The size is just divided by the magnification: 16 / 2 = 8
  // and 17 / 2 = 8.5.
  EXPECT_DOUBLE_EQ(qf.x(), 2.0);
  EXPECT_DOUBLE_EQ(qf.width(), 8.0);
  EXPECT_DOUBLE_EQ(qf.height(), 8.5);
  QRect q(QPoint(15, 25), QPoint(31, 41));
  w->ScreenToObject(q);
  // The same corners as the TRect above, but a QRect truncates: 2.5 becomes 2 and 10.5 becomes 10.
  EXPECT_EQ(q, QRect(QPoint(2, 2), QPoint(10, 10)));
  TRect back(3, 3, 11, 11);
  w->ObjectToScreen(back);
  // 3 x 2 + 10 = 16 and 3 x 2 + 20 = 26. The original 15 and 25 do not come back, because the
  // rounding to 3 is not undone.
  EXPECT_EQ(back, TRect(16, 26, 32, 42));
}

// ---- zoom

TEST_F(ImageWindowTest, ZoomAboutAPointKeepsThePixelUnderIt) {
  TImageWindow* w = Show(MakeImage(300, 200));
  w->resize(300, 200);
  QCoreApplication::processEvents();
  // The factors are applied one after another without a reset, so later ones start from a
  // fractional magnification and a shifted pan. The fourth one carries the rounding of a float.
  const double factors[] = {std::sqrt(1.2), 1.0 / std::sqrt(1.2), 1.1, double(float(1.0 / 1.1)), 2.0, 0.5};
  const QPoint anchor(150, 100);
  for (double f : factors) {
    const double m0 = w->magnification;
    // The point under the anchor is rounded to a whole pixel first. The zoom then places exactly
    // that pixel at the anchor, which is why the checks below expect a whole number.
    const int px = inear((anchor.x() - w->panX) / m0), py = inear((anchor.y() - w->panY) / m0);
    w->ZoomAboutPoint(anchor, f);
    EXPECT_NEAR(w->magnification, m0 * f, 1e-12);
    EXPECT_NEAR((anchor.x() - w->panX) / w->magnification, px, 1e-9) << f;
    EXPECT_NEAR((anchor.y() - w->panY) / w->magnification, py, 1e-9) << f;
    EXPECT_EQ(w->imageRect.left(), inear(w->panX));
    EXPECT_EQ(w->imageRect.right() - w->imageRect.left(), inear(300 * w->magnification));
  }
}

TEST_F(ImageWindowTest, ZoomToARectangleFillsTheWindowAboutItsCentre) {
  TImageWindow* w = Show(MakeImage(400, 400));
  w->resize(400, 400);
  QCoreApplication::processEvents();
  FRect small;
  small.left = 10;
  small.top = 10;
  small.right = 26;
  small.bottom = 60;  // 16 wide: not more than 16
  // The height of 50 would do, but a width of 26 - 10 = 16 is refused, and the magnification stays
  // as it was.
  EXPECT_FALSE(w->ZoomToRectangle(small));
  EXPECT_DOUBLE_EQ(w->magnification, 1.0);
  FRect r;
  r.left = 100;
  r.top = 100;
  r.right = 200;
  r.bottom = 150;  // 100 x 50 image pixels: the width limits to 4
  // 400 / 100 = 4 and 400 / 50 = 8. The smaller factor is taken, so that the whole rectangle stays
  // visible.
  ASSERT_TRUE(w->ZoomToRectangle(r));
  EXPECT_DOUBLE_EQ(w->magnification, 4.0);
  // The centre (150, 125) stays where it was.
  EXPECT_DOUBLE_EQ(w->panX, 150 - 4.0 * 150);
  EXPECT_DOUBLE_EQ(w->panY, 125 - 4.0 * 125);
}

TEST_F(ImageWindowTest, ResetPanAndZoomShowsThePixelsOneToOne) {
  TImageWindow* w = Show(MakeImage(120, 80));
  w->ZoomAboutPoint(QPoint(10, 10), 3.0);
  w->ResetPanAndZoom();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->panX, 0.0);
  // The window is one pixel larger than the 120 x 80 image in each direction.
  EXPECT_EQ(w->size(), QSize(121, 81));
  // The resize fitting settles a little above 1.
  EXPECT_NEAR(w->magnification, std::min(121.0 / 120.0, 81.0 / 80.0), 1e-6);
}

TEST_F(ImageWindowTest, ARefitRequestedByTheImageShrinksTheWindowToTheScreen) {
  TImage* image = MakeImage(600, 100);
  TImageWindow* w = Show(image);
  // The flag is the image's request for a new fit. DoUpdate carries it out and clears the flag, so
  // it is done once.
  image->sizeChanged = true;
  w->imageRect = QRect(QPoint(0, 0), QPoint(2999, 499));  // 3000 x 500 on screen
  w->magnification = 5.0;
  w->DoUpdate();
  QCoreApplication::processEvents();
  EXPECT_FALSE(image->sizeChanged);
  // Width limited to 1440 - 100 = 1340; height 500 x 1340 / 3000 = 223.
  EXPECT_EQ(w->size(), QSize(1340, 223));
  EXPECT_EQ(w->panX, 0.0);
  // The new client size then fits the 6:1 image by its height: 223 / 100.
  EXPECT_NEAR(w->magnification, 2.23, 1e-6);
  // 600 x 2.23 = 1338, so the picture ends two pixels short of the window's width of 1340.
  EXPECT_EQ(w->imageRect, QRect(QPoint(0, 0), QPoint(1338, 223)));
}

// ---- painting and capture

TEST_F(ImageWindowTest, CapturesHaveEvenSidesAndStretchTheImage) {
  // Left half black, right half white.
  TImage* image = new TImage(64, 32, nullptr, 90.0f, kFloatData);
  // Only columns 32 to 63 are written. The left half keeps the value that a new image starts with,
  // which has to show as black.
  for (int y = 0; y < 32; ++y)
    for (int x = 32; x < 64; ++x) image->pixels[y * 64 + x] = 1.0f;
  image->modified = false;
  TImageWindow* w = Show(image);
  // Both sides are odd on purpose: the capture drops one pixel from each to reach 500 x 300.
  w->resize(501, 301);
  QCoreApplication::processEvents();
  const QImage capture = w->qImage();
  EXPECT_EQ(capture.size(), QSize(500, 300));
  EXPECT_EQ(capture.format(), QImage::Format_RGB32);
  // The sides are stretched separately, 500 / 64 = 7.8 and 300 / 32 = 9.4, so a capture does not
  // keep the aspect as the window does.
  EXPECT_EQ(w->imageRect, QRect(QPoint(0, 0), QPoint(500, 300)));
  // The edge between the halves falls at column 250, so columns 20 and 480 lie well away from any
  // blending there.
  EXPECT_LT(qGray(capture.pixel(20, 150)), 30);
  EXPECT_GT(qGray(capture.pixel(480, 150)), 225);
  // Four bytes per pixel, with no padding between the rows.
  EXPECT_EQ(w->getPixels().size(), 500 * 300 * 4);
  // The caller owns the returned pixmap, so it is held in a unique_ptr.
  std::unique_ptr<QPixmap> pixmap(w->getPixmap());
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->size(), QSize(500, 300));
}

TEST_F(ImageWindowTest, TheGaussianDiagnosticShowsARadiusOf30) {
  TestGaussianRandomNumbers();
  QList<TImageWindow*> windows = OpenImageWindows();
  ASSERT_EQ(windows.size(), 1);
  TImage* image = windows[0]->image;
  ASSERT_TRUE(image->name.startsWith(QStringLiteral("Distribution rms = ")));
  // The prefix "Distribution rms = " has 19 characters, and the number starts right after it.
  EXPECT_NEAR(image->name.mid(19).toDouble(), 30.0, 0.2);
  double total = 0;
  // The pixels hold counts, so their sum over the 512 x 512 image is the number of draws that
  // landed inside it.
  for (int i = 0; i < 512 * 512; ++i) total += image->pixels[i];
  // Nearly every draw lands within 256 pixels (8.5 sigma per axis).
  EXPECT_EQ(total, 1000000.0);
}

TEST_F(ImageWindowTest, AMenuBarTakesNothingFromTheImage) {
  TImageWindow* w = Show(MakeImage(400, 200));
  w->menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open"));
  w->menuBar()->show();
  // Sets the area below the menu bar, not the whole window, so the window itself becomes higher
  // than 200.
  w->ResizeClient(400, 200);
  QCoreApplication::processEvents();
  // Without a bar that takes up room, the checks below would prove nothing, so the test stops here
  // in that case.
  ASSERT_GT(w->height(), 200);  // the bar sits above the client area
  EXPECT_EQ(w->ClientSize(), QSize(400, 200));
  EXPECT_NEAR(w->magnification, 1.0, 1e-6);
  EXPECT_EQ(w->qImage().size(), QSize(400, 200));
}

TEST_F(ImageWindowTest, TheWheelZoomsFrom14EighthsOfADegreeAboutTheCentre) {
  TImageWindow* w = Show(MakeImage(300, 200));
  w->ResizeClient(300, 200);
  QCoreApplication::processEvents();
  struct Case {
    int delta;
    bool zooms;
  } cases[] = {{5, false}, {13, false}, {-13, false}, {14, true}, {-14, true}, {120, true}, {-120, true}};
  for (const Case& c : cases) {
    const double m0 = w->magnification;
    const QPoint centre(150, 100);
    const int px = inear((centre.x() - w->panX) / m0);
    // The pointer is at (10, 10), far from the centre, so the check at (150, 100) fails if the
    // zoom follows the pointer.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w->view, &event);
    // 1.2^(d / 240): 1.00992 for 13 (below the 1 % step), 1.01069 for 14.
    const double f = c.zooms ? std::pow(1.2, c.delta / 240.0) : 1.0;
    EXPECT_NEAR(w->magnification, m0 * f, 1e-9 * m0) << c.delta;
    if (c.zooms) EXPECT_NEAR((centre.x() - w->panX) / w->magnification, px, 1e-9) << c.delta;
  }
}
