#include "app/ScreenFit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect FitFrameInside(const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum,
                     bool keepPlace) {
  const int roomW = available.width() - frame.left() - frame.right();
  const int roomH = available.height() - frame.top() - frame.bottom();
  const int w = std::max(std::min(geometry.width(), roomW), minimum.width());
  const int h = std::max(std::min(geometry.height(), roomH), minimum.height());
  if (keepPlace) return QRect(geometry.topLeft(), QSize(w, h));
  // Too large even so: the top-left corner stays reachable.
  const int left = available.left() + frame.left(), top = available.top() + frame.top();
  const int x = std::max(left, std::min(geometry.x(), available.left() + available.width() - frame.right() - w));
  const int y = std::max(top, std::min(geometry.y(), available.top() + available.height() - frame.bottom() - h));
  return QRect(x, y, w, h);
}

void FitWindowToScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
  if (!screen) screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect geometry = window->geometry();
  const QRect frameGeometry = window->frameGeometry();
  QMargins frame(geometry.left() - frameGeometry.left(), geometry.top() - frameGeometry.top(),
                 frameGeometry.right() - geometry.right(), frameGeometry.bottom() - geometry.bottom());
  const Qt::WindowFlags flags = window->windowFlags();
  const bool frameless = flags.testFlag(Qt::FramelessWindowHint) || window->windowType() == Qt::Popup ||
                         window->windowType() == Qt::ToolTip || window->windowType() == Qt::SplashScreen;
  if (frame.isNull() && !frameless) frame = kAssumedWindowFrame;
  // A dialog that nobody placed is centred on its parent, inside the screen, as it shows.
  const bool keepPlace = qobject_cast<QDialog*>(window) && !window->testAttribute(Qt::WA_Moved);
  const QRect fitted =
      FitFrameInside(geometry, frame, screen->availableGeometry(), window->minimumSize(), keepPlace);
  if (fitted == geometry) return;
  if (keepPlace)
    window->resize(fitted.size());
  else
    window->setGeometry(fitted);
}
