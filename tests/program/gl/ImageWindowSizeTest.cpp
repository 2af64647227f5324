// On a display, with the program's shared menus: an image window of a tiny
// image still shows its whole menu bar, the image at the zoom it was given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "app/TQuarvelApplication.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"

namespace {

// The button a menu bar shows when it is too narrow for its menus.
bool MenusFolded(QMenuBar* bar) {
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->objectName() == QLatin1String("qt_menubar_ext_button") && b->isVisible()) return true;
  return false;
}

// The bounding box of the pixels that differ from the client's background.
QRect DrawnArea(QWidget* client) {
  const QImage picture = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = client->palette().window().color().rgb();
  QRect drawn;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffff) != (background & 0xffffff)) drawn |= QRect(x, y, 1, 1);
  return drawn;
}

}  // namespace

TEST(ImageWindowSize, SmallImagesOpenWithTheWholeMenuBar) {
  ASSERT_NE(gTheApp, nullptr);
  struct Case {
    int side;
    int zoom;
  };
  // A small image opens magnified by a whole factor to at least 256 pixels.
  for (const Case c : {Case{2, 128}, Case{64, 4}, Case{300, 1}}) {
    auto* image = new TImage(c.side, c.side, nullptr, 90.0f, kFloatData);
    for (int i = 0; i < c.side * c.side; ++i) image->pixels[i] = float(i);
    image->SetName("tiny");
    image->modified = false;
    ASSERT_TRUE(image->Display(nullptr, nullptr));
    QPointer<TImageWindow> w = qobject_cast<TImageWindow*>(image->window);
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(50);
    QMenuBar* bar = w->menuBar();
    ASSERT_GT(bar->actions().size(), 3) << "the shared menus";
    EXPECT_GE(w->width(), bar->sizeHint().width()) << c.side;
    EXPECT_FALSE(MenusFolded(bar)) << c.side;
    // Widening does not change the zoom: the image keeps its size on screen.
    EXPECT_FLOAT_EQ(w->GetMagnification(), float(c.zoom)) << c.side;
    QWidget* client = w->centralWidget();
    ASSERT_NE(client, nullptr);
    const qreal ratio = client->devicePixelRatioF();
    const QRect drawn = DrawnArea(client);
    const int side = qRound(c.side * c.zoom * ratio);
    EXPECT_EQ(drawn.width(), side) << c.side;
    EXPECT_EQ(drawn.height(), side) << c.side;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
