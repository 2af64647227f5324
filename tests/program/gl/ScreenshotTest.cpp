// The running program on a real display: the palette, the log window and a
// document window are mapped, painted and carry the shared menus. The screen
// is saved as startup-screenshot.png beside the test program.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/OpenDocuments.h"
#include "crystalwindow/TCrystalWindow.h"
#include "formats/StructureFileKind.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TSplashScreen.h"
#include "app/TToolWindow.h"
#include "tests/program/ProgramTestApplication.h"
#include "tests/common/TestSupport.h"


namespace {

// Waits until every window is exposed and the paints have run.
bool WaitExposed(const std::vector<QWidget*>& windows) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    bool all = true;
    for (QWidget* w : windows) all = all && w->windowHandle() && w->windowHandle()->isExposed();
    if (all) {
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      return true;
    }
  }
  return false;
}

int DistinctColours(const QImage& image, const QRect& r) {
  QSet<QRgb> colours;
  const QRect inside = r.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); y += 2)
    for (int x = inside.left(); x <= inside.right(); x += 2) colours.insert(image.pixel(x, y));
  return colours.size();
}

TEST(Screenshot, PaletteLogAndDocumentWindowAreOnScreenWithTheirMenus) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  // The splash comes up once a first window has painted, at its place.
  {
    QWidget first;
    first.resize(100, 80);
    first.show();
    QElapsedTimer clock;
    clock.start();
    while (!gTheApp->splashScreen() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_NE(gTheApp->splashScreen(), nullptr);
  // An earlier test in this process may have run the loop past the splash's timer;
  // the About command brings the same splash back.
  if (!gTheApp->splashScreen()->isVisible()) gTheApp->showAboutScreen();
  EXPECT_TRUE(gTheApp->splashScreen()->isVisible());
  EXPECT_EQ(gTheApp->splashScreen()->pos(), QPoint(80, 40));
  gTheApp->hideAboutScreen();
  gToolWindow = new TToolWindow;
  gToolWindow->show();
  if (!gLogWindow) new TLogWindow;
  gLogWindow->show();
  gLogWindow->AddText("Quarvel log\n");
  ASSERT_TRUE(gTheApp->loadFile(TestDataDir("crystal") + QStringLiteral("/silicon.cif")));
  TWindow* document = gFrontWindow;
  ASSERT_NE(document, nullptr);
  document->raise();
  const std::vector<QWidget*> windows = {gToolWindow, gLogWindow, document};
  ASSERT_TRUE(WaitExposed(windows));

  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_FALSE(screen.isNull());
  screen.save(QDir(QCoreApplication::applicationDirPath()).filePath("startup-screenshot.png"));
  // An empty X screen is one colour; every window shows its own pictures, text and menu bar.
  EXPECT_LT(DistinctColours(screen, QRect(1270, 1000, 8, 8)), 3);
  for (QWidget* w : windows) {
    EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
    EXPECT_GT(DistinctColours(screen, w->geometry()), 8) << w->metaObject()->className();
    QMenuBar* bar = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(bar, nullptr) << w->metaObject()->className();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->height(), 10);
  }
  EXPECT_EQ(document->windowTitle(), "silicon");
  EXPECT_EQ(document->menuBar()->actions().size(), gTheApp->topLevelMenus().size());
  EXPECT_EQ(document->menuBar()->actions().first()->text(), "File");
}

}  // namespace
