// On a display, what the user sees follows each change at once, without the
// window being resized: a ruler drawn with the mouse (its length in the status
// line), a stack or volume stepped with the arrow keys (the slice or section
// in the status line), a complex image switched to its phase.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/TTable.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "image/ImageScreen.h"
#include "image/TImage.h"
#include "imagewindow/ImageWindowTags.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "tests/imagewindow/ImageWindowScreenSupport.h"

namespace {

QString gChoice;

QAction* PickNamedEntry(QMenu* menu, QPoint) {
  for (QAction* a : menu->actions())
    if (a->text() == gChoice) return a;
  return nullptr;
}

class ImageWindowRedraw : public ::testing::Test {
 protected:
  // The palette the tools are read from.
  std::unique_ptr<TToolWindow> palette;

  void SetUp() override {
    palette = std::make_unique<TToolWindow>();
    gToolWindow = palette.get();
    InstallImageWindows();
    if (gImageWindowTags) std::memset(gImageWindowTags, 0, kImageWindowTagCount);
    SetImageWindowScreenArea(QRect(0, 0, 1200, 900));
  }
  void TearDown() override {
    SetImageMenuRunner(nullptr);
    SetCurrentTool(kRotateTool);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<TImageWindow*>(w)) {
        if (window->image) window->image->modified = false;
        delete window;
      }
    SetImageWindowScreenArea(QRect());
    gToolWindow = nullptr;
    palette.reset();
  }

  // Shown as every image is, and on the display before the test acts.
  static TImageWindow* Show(TImage* image) {
    EXPECT_TRUE(image->Display(nullptr, nullptr));
    auto* w = qobject_cast<TImageWindow*>(image->window);
    EXPECT_NE(w, nullptr);
    if (w) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
      const QSize size = w->size();
      QTest::qWait(50);
      EXPECT_EQ(w->size(), size);
    }
    return w;
  }
};

// A mid-grey 128 x 128 image whose pixels are nm of the given scale.
TImage* GreyImage(float nmPerPixel) {
  auto* image = new TImage(128, 128, nullptr, 90.0f, kFloatData);
  for (int i = 0; i < 128 * 128; ++i) image->pixels[i] = float(i % 7);
  image->scaleX = image->scaleY = nmPerPixel;
  image->unitKind = 2;  // nm
  image->UpdateCalibrationUnitString();
  image->SetName("grey");
  image->modified = false;
  return image;
}

}  // namespace

TEST_F(ImageWindowRedraw, ARulerAppearsAsItIsDrawnWithItsLengthInTheStatusLine) {
  TImageWindow* w = Show(GreyImage(0.5f));
  ASSERT_NE(w, nullptr);
  const double m = w->magnification;
  const QImage before = OnScreen(w);
  SetCurrentTool(kRulerTool);
  QTest::mousePress(w->view, Qt::LeftButton, {}, QPoint(20, 30));
  QTest::mouseMove(w->view, QPoint(50, 30));
  QTest::mouseMove(w->view, QPoint(80, 30));
  QTest::mouseRelease(w->view, Qt::LeftButton, {}, QPoint(80, 30));
  EXPECT_TRUE(ScreenChanges(w, before)) << "the ruler shows without a resize";
  // 60 window pixels at the window's zoom, 0.5 nm each.
  const double pixels = 60.0 / m;
  EXPECT_TRUE(w->StatusText().startsWith(QString::asprintf("Ruler=%.1fnm (%.1fPx)", pixels * 0.5, pixels)))
      << w->StatusText().toStdString();

  // Dragging its end with the pointer changes the length shown and the picture.
  const QImage drawn = OnScreen(w);
  QTest::mousePress(w->view, Qt::LeftButton, {}, QPoint(80, 30));
  QTest::mouseMove(w->view, QPoint(100, 30));
  QTest::mouseMove(w->view, QPoint(110, 30));
  QTest::mouseRelease(w->view, Qt::LeftButton, {}, QPoint(110, 30));
  EXPECT_TRUE(ScreenChanges(w, drawn));
  EXPECT_TRUE(w->StatusText().startsWith(QString::asprintf("Ruler=%.1fnm", 90.0 / m * 0.5)))
      << w->StatusText().toStdString();
}

TEST_F(ImageWindowRedraw, ComplexDisplayModeShowsAtOnce) {
  // Unit modulus, phase rising along x: the modulus is flat, the phase is not.
  auto* image = new TImage(64, 64, nullptr, 90.0f, kComplexFloatData);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double phase = -3.0 + 6.0 * x / 63.0;
      image->pixels[2 * (y * 64 + x)] = float(std::cos(phase));
      image->pixels[2 * (y * 64 + x) + 1] = float(std::sin(phase));
    }
  image->complexDisplayMode = kShowModulus;
  image->SetName("wave");
  image->modified = false;
  TImageWindow* w = Show(image);
  ASSERT_NE(w, nullptr);
  SetImageMenuRunner(&PickNamedEntry);
  for (const char* entry : {"Display Phase", "Display Imaginary Part", "Display Modulus"}) {
    const QImage before = OnScreen(w);
    gChoice = QString::fromLatin1(entry);
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->view->mapToGlobal(at));
    QApplication::sendEvent(w->view, &event);
    EXPECT_TRUE(ScreenChanges(w, before)) << entry;
  }
}

TEST_F(ImageWindowRedraw, ArrowKeysStepAStackAndSayWhichSlice) {
  auto* stack = new TImageStack;  // its window owns it
  for (int k = 0; k < 3; ++k) {
    std::vector<float> plane(48 * 48, 0.0f);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) plane[size_t(y + 16 * k) * 48 + x + 16 * k] = 1.0f;  // a square down the diagonal
    ASSERT_TRUE(stack->AddImage(new TStackImage(stack, 48, 48, plane.data(), kFloatData)));
  }
  stack->name = QStringLiteral("series");
  stack->Display();
  auto* w = qobject_cast<TImageWindow*>(stack->window);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_EQ(w->StatusText(), "Slice 1 of 3");
  const QSize size = w->size();
  for (const auto& [key, shown] : {std::pair{Qt::Key_Right, "Slice 2 of 3"}, std::pair{Qt::Key_Right, "Slice 3 of 3"},
                                   std::pair{Qt::Key_Right, "Slice 1 of 3"}, std::pair{Qt::Key_Left, "Slice 3 of 3"}}) {
    const QImage before = OnScreen(w);
    QTest::keyClick(w, key);
    EXPECT_TRUE(ScreenChanges(w, before)) << shown;
    EXPECT_EQ(w->StatusText(), shown);
  }
  EXPECT_EQ(w->size(), size);
}

TEST_F(ImageWindowRedraw, ArrowKeysStepAVolumeAndSayWhichSection) {
  auto* volume = new TImage3D(40, 40, 4, kRealArray, 90.0f);  // its window owns it
  float* d = volume->array->data;
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) d[x + 40 * (y + 40 * z)] = (x / 10 == z) ? 1.0f : 0.0f;  // a band moving right
  auto* w = qobject_cast<TImageWindow*>(volume->Display(nullptr));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_EQ(w->StatusText(), "Section 1 of 4");
  for (const auto& [key, shown] : {std::pair{Qt::Key_Up, "Section 2 of 4"}, std::pair{Qt::Key_Down, "Section 1 of 4"},
                                   std::pair{Qt::Key_Down, "Section 4 of 4"}}) {
    const QImage before = OnScreen(w);
    QTest::keyClick(w, key);
    EXPECT_TRUE(ScreenChanges(w, before)) << shown;
    EXPECT_EQ(w->StatusText(), shown);
  }
}
