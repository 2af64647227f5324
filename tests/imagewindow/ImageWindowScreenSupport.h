// What the display shows of an image window, for tests on a real screen.
#pragma once

#include <QImage>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <set>

#include "app/ScreenFit.h"
#include "imagewindow/TImageWindow.h"

// The window with its frame: the window manager's, or the one assumed before it has framed it.
inline QRect WithFrame(QWidget* w) {
  const QRect outer = w->frameGeometry();
  if (outer != w->geometry()) return outer;
  return w->geometry().marginsAdded(kAssumedWindowFrame);
}

// What the display shows of the client area (not a fresh rendering).
inline QImage OnScreen(TImageWindow* w) {
  const QPoint at = w->view->mapTo(w, QPoint(0, 0));
  return w->screen()->grabWindow(w->winId(), at.x(), at.y(), w->view->width(), w->view->height()).toImage();
}

// True once the display differs from `before`: repainting is asynchronous,
// so the test waits for it (generously), but nothing else makes it happen.
inline bool ScreenChanges(TImageWindow* w, const QImage& before) {
  return QTest::qWaitFor([&] { return OnScreen(w) != before; }, 5000);
}

// The grey levels the display shows inside `area`.
inline int DistinctColours(const QImage& picture, const QRect& area) {
  std::set<QRgb> seen;
  const QRect inside = area.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) seen.insert(picture.pixel(x, y) & 0xffffff);
  return int(seen.size());
}
