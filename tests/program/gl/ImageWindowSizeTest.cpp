// On a display, with the program's shared menus: an image window of a tiny
// image still shows its whole menu bar, the image at the zoom it was given.
#include <gtest/gtest.h>

#include <QApplication>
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

}  // namespace

TEST(ImageWindowSize, SmallImagesOpenWithTheWholeMenuBar) {
  ASSERT_NE(gTheApp, nullptr);
  struct Case {
    int side;
  };
  for (const Case c : {Case{2}, Case{64}}) {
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
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
