// Image windows as a user opens them on a 1280 x 800 screen, through the
// program's shared menus: every file opens whole with its picture visible, a
// cascade stays on the screen, and so does the volume display. The palette's
// image tools, the status line and held keys are tested in the image window's
// own GL tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <set>

#include "app/ScreenFit.h"
#include "app/TDisplayObjectList.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TTextWindow.h"
#include "app/ImageWindowTools.h"
#include "app/TToolWindow.h"
#include "app/TWindowList.h"
#include "core/FourCC.h"
#include "core/TLine.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageDialogs.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/program/MRCQuestion.h"
#include "volume/TImage3D.h"
#include "volume/VolumeViews.h"
#include "tests/imagewindow/ImageWindowScreenSupport.h"

namespace {

const QRect kScreen(0, 0, 1280, 800);

QAction* Action(const char* name) { return gTheApp->findChild<QAction*>(QString::fromLatin1(name)); }

void CloseAll() {
  QCoreApplication::processEvents();
  for (TWindow* w : QList<TWindow*>(qWindowList))
    if (w != gLogWindow && qWindowList.contains(w)) {
      if (auto* iw = qobject_cast<TImageWindow*>(w))
        if (iw->image) iw->image->modified = false;
      delete w;
    }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gFrontWindow = nullptr;
}

QList<TImageWindow*> ImageWindows() {
  QList<TImageWindow*> out;
  for (TWindow* w : qWindowList)
    if (auto* iw = qobject_cast<TImageWindow*>(w)) out.append(iw);
  return out;
}

// The image window a command opened.
TImageWindow* Opened(const std::function<void()>& command) {
  const QList<TImageWindow*> before = ImageWindows();
  command();
  QCoreApplication::processEvents();
  for (TImageWindow* w : ImageWindows())
    if (!before.contains(w)) return w;
  return nullptr;
}

TImageWindow* OpenThroughMenu(const QString& path) {
  return Opened([&] {
    ScriptedMessages().fileAnswers.push_back(path);
    Action("actionOpen_Image")->trigger();
  });
}

TImageWindow* NewImage(int w, int h) {
  SetImageDialogScript([w, h](QDialog& d) {
    d.findChild<QLineEdit*>("imageWidth")->setText(QString::number(w));
    d.findChild<QLineEdit*>("imageHeight")->setText(QString::number(h));
    d.findChild<QRadioButton*>("randomValue")->setChecked(true);  // a picture of many greys
    d.accept();
  });
  TImageWindow* opened = Opened([] { Action("actionNew_Image")->trigger(); });
  SetImageDialogScript(nullptr);
  return opened;
}

TImageWindow* Shown(TImage* image) {
  return Opened([image] { ASSERT_TRUE(image->Display(nullptr, nullptr)); });
}

// A w x h image of a gradient with a bright diagonal.
TImage* Pattern(int w, int h, const char* name) {
  auto* image = new TImage(w, h, nullptr, 90.0f, kFloatData);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->pixels[size_t(y) * w + x] = float(x + y) + (x == y ? 100.0f : 0.0f);
  image->SetName(name);
  image->modified = false;
  return image;
}

bool Settled(TImageWindow* w) {
  if (!QTest::qWaitForWindowExposed(w)) return false;
  QTest::qWait(80);
  QCoreApplication::processEvents();
  return true;
}

class ImageWindowOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gTheApp, nullptr);
    if (!gToolWindow) gToolWindow = new TToolWindow;
    gToolWindow->show();
    gTheApp->hideAboutScreen();
    CloseAll();
    ScriptedMessages().clear();
    SetImageWindowScreenArea(kScreen);
  }
  void TearDown() override {
    SetImageWindowScreenArea(QRect());
    SetCurrentTool(kRotateTool);
    CloseAll();
  }
};

}  // namespace

TEST_F(ImageWindowOpening, EveryImageOpensWholeOnTheScreenWithItsPictureVisible) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  struct Case {
    const char* what;
    std::function<TImageWindow*()> open;
    int minimumSide;  // the drawn image's smaller side at least
  } cases[] = {
      {"2 x 2 DM3 file", [] { return OpenThroughMenu(TestDataDir("imagewindow") + "/dm3-2x2.dm3"); }, 200},
      {"20 x 12 x 4 MRC volume",
       [] {
         AnswerMRCQuestion(false);
         return OpenThroughMenu(TestDataDir("imagewindow") + "/mrc-20x12x4.mrc");
       },
       120},
      {"24 x 16 plane", [] { return Shown(Pattern(24, 16, "plane")); }, 160},
      {"512 x 512 new image", [] { return NewImage(512, 512); }, 400},
      {"2000 x 300 strip", [] { return Shown(Pattern(2000, 300, "strip")); }, 100},
      {"900 x 1600 tall image", [] { return Shown(Pattern(900, 1600, "tall")); }, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each opens at the top of the cascade, whatever the program's earlier windows
    // left: lower down, a window keeps only the height below its corner.
    gWindowPosition = QPoint(-1, -1);
    setWindowPosition();
    TImageWindow* w = c.open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Settled(w));
    EXPECT_TRUE(kScreen.contains(WithFrame(w))) << "window " << WithFrame(w).x() << "," << WithFrame(w).y() << " "
                                                << WithFrame(w).width() << "x" << WithFrame(w).height();
    // The whole image is drawn in the client, at a visible size.
    const QRect drawn(w->GetImageWindowRect().topLeft(),
                      QSize(w->GetImageWindowRect().width() - 1, w->GetImageWindowRect().height() - 1));
    EXPECT_TRUE(w->view->rect().contains(drawn)) << drawn.width() << "x" << drawn.height() << " in "
                                                 << w->view->width() << "x" << w->view->height();
    EXPECT_GE(std::min(drawn.width(), drawn.height()), c.minimumSide);
    // And the display shows it: the picture's greys, not the menu bar alone. A
    // loaded display server may show the paint late, so it is waited for.
    int greys = 0;
    static_cast<void>(QTest::qWaitFor([&] { return (greys = DistinctColours(OnScreen(w), drawn)) >= 3; }, 3000));
    EXPECT_GE(greys, 3);
    CloseAll();
  }
}

TEST_F(ImageWindowOpening, ACascadeOfLargeWindowsStaysOnTheScreen) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    TImageWindow* w = Shown(Pattern(512, 512, "spectrum"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Settled(w));
    EXPECT_TRUE(kScreen.contains(WithFrame(w))) << WithFrame(w).bottom();
  }
}

TEST_F(ImageWindowOpening, TheVolumeDisplayOpensWholeOnItsScreen) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  AnswerMRCQuestion(false);
  TImageWindow* w = OpenThroughMenu(TestDataDir("imagewindow") + "/mrc-20x12x4.mrc");
  ASSERT_NE(w, nullptr);
  auto* volume = dynamic_cast<TImage3D*>(VolumeOwnerOf(w->image));
  ASSERT_NE(volume, nullptr);
  QPointer<QWidget> display = volumeRenderImage(volume);
  ASSERT_TRUE(display);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
  QTest::qWait(80);
  const QRect screen = display->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(WithFrame(display))) << WithFrame(display).width() << "x" << WithFrame(display).height()
                                                   << " at " << WithFrame(display).y() << " on " << screen.height();
  delete display;
}
