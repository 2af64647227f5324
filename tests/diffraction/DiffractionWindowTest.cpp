// The diffraction window: where a background image goes and how it follows the
// pattern's scale, zoom by tool and wheel, the window picture and its file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cmath>

#include "app/TToolWindow.h"
#include "image/TImage.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TDiffractionWindow.h"
#include "drawing/TSectionDrawingAreaBase.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

// A silicon [001] pattern in a new diffraction window, camera length 150,
// with a tool palette so that the window's tools can be chosen.
class DiffractionWindowTest : public ::testing::Test {
 protected:
  // The camera length is set before release() hands the lattice to the window; from then on the
  // tests reach it through window->mLattice. MakePattern gets no window here, as the link back is
  // made when the lattice is given to the window, which the first test checks. TearDown deletes
  // the window while the palette, a member, still exists.
  void SetUp() override {
    gToolWindow = &palette;
    auto lattice = patterntest::MakePattern(patterntest::Silicon(), kSADPattern, TVector(0, 0, 1, 0), nullptr);
    lattice->mCameraLength = 150;
    window = new TDiffractionWindow(lattice.release(), nullptr);
    gFrontWindow = window;
  }
  void TearDown() override {
    delete window.data();
    gToolWindow = nullptr;
  }
  TToolWindow palette;
  QPointer<TDiffractionWindow> window;
};

TEST_F(DiffractionWindowTest, IsA750By620DiffractionWindowCentredOnItsPattern) {
  EXPECT_EQ(window->GetWindowKind(), FourCC("DfrW"));
  EXPECT_EQ(window->size(), QSize(750, 620));
  EXPECT_EQ(window->mLattice->mCenter, QPoint(375, 310));
  EXPECT_EQ(window->mLattice->window, window.data());
}

TEST_F(DiffractionWindowTest, ANewBackgroundImageIsCentredAndShrunkToFitButNeverEnlarged) {
  struct Case {
    int w, h;
    TRect bounds;
    QPoint centre;
  };
  // The image is scaled by the smaller of 750/w and 620/h, capped at 1, then centred. 1024 x 512
  // takes 750/1024 and becomes 750 x 375; its top is (620 - 375) / 2 = 122.5, cut to 122, its
  // bottom 122 + 375 = 497, and its middle 309.5, cut to 309. 400 x 300 already fits and keeps its
  // size. 600 x 1240 takes 620/1240 = 0.5 and becomes 300 x 620, so left is (750 - 300) / 2 = 225.
  for (const Case& c : {Case{1024, 512, TRect(0, 122, 750, 497), QPoint(375, 309)},
                        Case{400, 300, TRect(175, 160, 575, 460), QPoint(375, 310)},
                        Case{600, 1240, TRect(225, 0, 525, 620), QPoint(375, 310)}}) {
    window->SetBackgroundImage(new TImage(c.w, c.h));
    const TRect& b = window->mBackgroundImage->bounds;
    EXPECT_EQ(b.left, c.bounds.left) << c.w;
    EXPECT_EQ(b.top, c.bounds.top) << c.w;
    EXPECT_EQ(b.right, c.bounds.right) << c.w;
    EXPECT_EQ(b.bottom, c.bounds.bottom) << c.w;
    EXPECT_EQ(window->mBackgroundCenter, c.centre) << c.w;
    EXPECT_FALSE(window->mScaleToModel);
  }
}

TEST_F(DiffractionWindowTest, ZoomToolFactorsFollowTheModifiersAndALockedCameraLengthStays) {
  SetCurrentTool(kZoomTool);
  ASSERT_EQ(GetCurrentTool(), kZoomTool);
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool locked;
    double cameraLength;
  };
  // No modifier multiplies the camera length by 1.1 and Shift by 2; Alt divides by the same
  // factors, so 150 becomes 165, 300, 136.36 or 75. The length is put back before each click
  // because zooming builds on the current value.
  for (const Case& c : {Case{Qt::NoModifier, false, 165}, Case{Qt::ShiftModifier, false, 300},
                        Case{Qt::AltModifier, false, 150 / 1.1}, Case{Qt::AltModifier | Qt::ShiftModifier, false, 75},
                        Case{Qt::NoModifier, true, 150}, Case{Qt::ShiftModifier, true, 150}}) {
    TRecipLattice& l = *window->mLattice;
    l.mCameraLength = 150;
    l.SetMagnification(1.0);
    l.mLockCameraLength = c.locked;
    QTest::mouseClick(window, Qt::LeftButton, c.modifiers, QPoint(100, 100));
    EXPECT_NEAR(l.mCameraLength, c.cameraLength, 0.01) << int(c.modifiers) << c.locked;
    EXPECT_NEAR(l.GetMagnification(), c.cameraLength / 150, 1e-5) << int(c.modifiers);
  }
}

TEST_F(DiffractionWindowTest, APressBeyondTheRightEdgeReachesNoToolButOneOnTheEdgeDoes) {
  SetCurrentTool(kZoomTool);
  TRecipLattice& l = *window->mLattice;
  // The last pixel column of the window is 749, yet the limit lets x = 750 through and turns away
  // x = 751. The refused click comes first, so the second starts from 150 and a result of 165
  // means a single step of 1.1.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(751, 100));
  EXPECT_FLOAT_EQ(l.mCameraLength, 150);
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(750, 100));
  EXPECT_FLOAT_EQ(l.mCameraLength, 165);
}

TEST_F(DiffractionWindowTest, WheelNotchesZoomBySqrt1Point2AndTinyDeltasAreLeftAlone) {
  struct Case {
    int delta;
    bool accepted;
    double factor;
  };
  // The factor is 1.2 to the power delta / 240: one notch of 120 gives 1.0954 and a length of
  // 164.3, two notches give 1.2 and 180. A delta of 5 either way is ignored, while 6 already
  // counts and gives about 150.7.
  for (const Case& c : {Case{120, true, std::sqrt(1.2)}, Case{-120, true, 1 / std::sqrt(1.2)},
                        Case{240, true, 1.2}, Case{5, false, 1.0}, Case{-5, false, 1.0}, Case{6, true, std::pow(1.2, 6 / 240.0)}}) {
    TRecipLattice& l = *window->mLattice;
    l.mCameraLength = 150;
    QWheelEvent wheel(QPointF(375, 310), window->mapToGlobal(QPointF(375, 310)), QPoint(), QPoint(0, c.delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt events start out accepted, so the flag is cleared first; finding it set afterwards shows
    // that the window took the turn.
    wheel.setAccepted(false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_EQ(wheel.isAccepted(), c.accepted) << c.delta;
    EXPECT_NEAR(l.mCameraLength, 150 * c.factor, 1e-3) << c.delta;
  }
  // Locked: nothing changes, but a real notch is still taken.
  window->mLattice->mCameraLength = 150;
  window->mLattice->mLockCameraLength = true;
  QWheelEvent wheel(QPointF(375, 310), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window, &wheel);
  EXPECT_FLOAT_EQ(window->mLattice->mCameraLength, 150);
}

TEST_F(DiffractionWindowTest, ScaleToModelDrawsAReciprocallyCalibratedImageAtThePatternsScale) {
  // 0.1 1/nm = 0.01 1/A per image pixel on 1/150 1/A per window pixel: 1.5 window pixels per image pixel.
  struct Case {
    int unit;
    float scale;
    int width;  // drawn width; 0: the image keeps its place
  };
  // The factor is the image's 1/A per pixel times 150, so 0.01 x 150 = 1.5 draws 200 x 100 pixels
  // at about 300 x 150. A real-space unit or plain pixels cannot be turned into a reciprocal
  // length, so those images stay where they were, although the option itself still turns on.
  for (const Case& c : {Case{kImageReciprocalNanometre, 0.1f, 300}, Case{kImageReciprocalAngstrom, 0.01f, 300},
                        Case{kImageAngstrom, 0.1f, 0}, Case{kImagePixels, 1.0f, 0}}) {
    auto* image = new TImage(200, 100);
    image->unitKind = c.unit;
    image->scaleX = c.scale;
    window->SetBackgroundImage(image);
    const TRect placed = image->bounds;
    window->mLattice->mReciprocalPerPixel = 1.0f / 150;
    window->doCommandScaleBackgroundImage();
    ASSERT_TRUE(window->mScaleToModel);
    const TRect& b = image->bounds;
    if (c.width == 0) {
      EXPECT_EQ(b.left, placed.left) << c.unit;
      EXPECT_EQ(b.right, placed.right) << c.unit;
    } else {
      // 1.5 x 200 in single precision comes to just under 300, truncated.
      EXPECT_NEAR(b.right - b.left + 1, c.width, 1) << c.unit;
      EXPECT_NEAR(b.bottom - b.top + 1, c.width / 2, 1) << c.unit;
      EXPECT_NEAR((b.left + b.right + 1) / 2.0, window->mBackgroundCenter.x(), 1) << c.unit;
      EXPECT_NEAR((b.top + b.bottom + 1) / 2.0, window->mBackgroundCenter.y(), 1) << c.unit;
    }
    window->doCommandScaleBackgroundImage();  // off: the image keeps its size
    EXPECT_FALSE(window->mScaleToModel);
    EXPECT_EQ(image->bounds.right, b.right);
  }
}

TEST_F(DiffractionWindowTest, ALoadCancelledKeepsTheImageThatWasThere) {
  auto* image = new TImage(64, 64);
  window->SetBackgroundImage(image);
  window->doCommandLoadBackgroundImage();  // no file answered: cancelled
  EXPECT_EQ(window->mBackgroundImage, image);
  // A picture file replaces it.
  QTemporaryDir dir;
  const QString path = dir.filePath("pattern.png");
  QImage picture(1024, 512, QImage::Format_Grayscale8);
  picture.fill(128);
  ASSERT_TRUE(picture.save(path));
  ScriptedMessages().fileAnswers = {path};
  window->doCommandLoadBackgroundImage();
  ASSERT_NE(window->mBackgroundImage, nullptr);
  // The width tells the new picture from the 64 pixel one. The top of 122 shows that a loaded file
  // is fitted like an image passed to SetBackgroundImage: 1024 x 512 becomes 750 x 375.
  EXPECT_EQ(window->mBackgroundImage->Width(), 1024);
  EXPECT_EQ(window->mBackgroundImage->bounds.top, 122);
}

TEST_F(DiffractionWindowTest, SavedPictureIsTheEvenSizedWindowOnWhite) {
  window->resize(751, 621);
  QTemporaryDir dir;
  const QString path = dir.filePath("capture.png");
  ScriptedMessages().fileAnswers = {path};
  window->doCommandSaveScreen();
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  QImage saved(path);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(750, 620));
  EXPECT_EQ(saved.pixel(2, 600), qRgb(255, 255, 255));
  // The direct beam is drawn in the middle, in the spot colour (black).
  int dark = 0;
  // This 20 x 20 pixel block surrounds the centre (375, 310). One dark pixel is enough, so the
  // check does not depend on the exact size of the spot.
  for (int y = 300; y < 320; ++y)
    for (int x = 365; x < 385; ++x) dark += qGray(saved.pixel(x, y)) < 128;
  EXPECT_GT(dark, 0);
}

TEST_F(DiffractionWindowTest, ASaveThatFailsSaysSo) {
  QTemporaryDir dir;
  // There are two ways to fail: the folder does not exist, or the suffix names a format that Qt
  // can read but not write. Either must give one message and leave no file behind.
  for (const QString& path : {QStringLiteral("/nonexistent-folder/capture.png"), dir.filePath("capture.gif")}) {
    ScriptedMessages().clear();
    ScriptedMessages().fileAnswers = {path};
    window->doCommandSaveScreen();
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u) << path.toStdString();
    EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith("Unable to save")) << path.toStdString();
    EXPECT_FALSE(QFile::exists(path));
  }
}

TEST_F(DiffractionWindowTest, ContextMenuScalesTheImageAndIsDisabledWithoutOne) {
  static QString chosen;
  static bool imageOptionsEnabled = false;
  // The runner plays the user: it goes through the submenus, notes whether the one it is in is
  // enabled, and returns the entry whose text is chosen. It does not obey that flag, so the entry
  // is returned from a disabled submenu too. The two variables are static so that the lambda can
  // use them without a capture.
  SetPopupMenuRunner([](QMenu* menu, QPoint) -> QAction* {
    for (QAction* a : menu->actions())
      if (a->menu()) {
        imageOptionsEnabled = a->menu()->isEnabled();
        for (QAction* b : a->menu()->actions())
          if (b->text() == chosen) return b;
      }
    return nullptr;
  });
  chosen = "Scale to model";
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
  QCoreApplication::sendEvent(window, &event);
  EXPECT_FALSE(imageOptionsEnabled);
  auto* image = new TImage(100, 100);
  image->unitKind = kImageReciprocalAngstrom;
  image->scaleX = 0.01f;
  window->SetBackgroundImage(image);
  QCoreApplication::sendEvent(window, &event);
  EXPECT_TRUE(imageOptionsEnabled);
  EXPECT_TRUE(window->mScaleToModel);
  // The runner outlives this test unless it is taken out, and it would then answer menus opened by
  // later ones.
  SetPopupMenuRunner(nullptr);
}

TEST_F(DiffractionWindowTest, DeleteRemovesASelectedBackgroundImage) {
  window->SetBackgroundImage(new TImage(100, 100));
  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_NE(window->mBackgroundImage, nullptr) << "not selected";
  window->mBackgroundImage->Select(true);
  QTest::keyClick(window, Qt::Key_Right);
  // A 100 pixel wide image is centred with left = (750 - 100) / 2 = 325, so the arrow key moved
  // the selected image by one pixel. It also shows that the image reacts to keys before Delete is
  // tried again.
  EXPECT_EQ(window->mBackgroundImage->bounds.left, 326);
  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_EQ(window->mBackgroundImage, nullptr);
}

}  // namespace

// The zone-axis line sits at the top of the pattern: in the window it must be
// below the menu bar, in the saved picture (no menu bar) at the very top.
TEST_F(DiffractionWindowTest, TheZoneLineIsWrittenBelowTheMenuBar) {
  auto* bar = new QMenuBar;
  bar->addMenu(QStringLiteral("File"));
  window->setMenuBar(bar);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const int top = bar->geometry().bottom() + 1;
  // With a bar of almost no height the two strips checked below would nearly coincide, and the
  // test could pass with the line written in the wrong place.
  ASSERT_GT(top, 8);
  auto inkIn = [](const QImage& image, const QRect& r) {
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ink += qGray(image.pixel(x, y)) < 128;
    return ink;
  };
  // grab() renders the window together with its menu bar, while qImage() below gives the pattern
  // without it. The strip to search therefore starts at top + 2 here and at 2 in the saved
  // picture.
  const QImage shown = window->grab().toImage();
  EXPECT_GT(inkIn(shown, QRect(10, top + 2, 200, 20)), 20) << "no zone line below the menu bar";
  const QImage saved = window->qImage();
  EXPECT_GT(inkIn(saved, QRect(10, 2, 200, 20)), 20) << "no zone line at the top of the picture";
}
