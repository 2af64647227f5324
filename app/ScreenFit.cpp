/*
 * Computes sizes and places that keep windows on the usable part of a screen, and applies them to
 * widgets. FitFrameInside and FrameClearOf are pure rectangle arithmetic; the window and dialog
 * functions gather screen, frame and layout sizes and then resize. FreeFixedDialogSize falls back
 * on FitDialogFormToScreen when the form needs more than the screen has, and that one may rebuild
 * the dialog around a scroll area.
 */
#include "app/ScreenFit.h"
#include "app/PalettePlacement.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLayout>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect FitFrameInside(const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum,
                     bool keepPlace) {
  const int roomW = available.width() - frame.left() - frame.right();
  const int roomH = available.height() - frame.top() - frame.bottom();
  // The minimum is applied last and so wins over the room. With 1024 by 768 available at the
  // origin and margins 4, 30, 4, 4 the room is 1016 by 734, and a 1200 by 900 window shrinks to
  // exactly that.
  const int w = std::max(std::min(geometry.width(), roomW), minimum.width());
  const int h = std::max(std::min(geometry.height(), roomH), minimum.height());
  if (keepPlace) return QRect(geometry.topLeft(), QSize(w, h));
  // Too large even so: the top-left corner stays reachable.
  const int left = available.left() + frame.left(), top = available.top() + frame.top();
  // The outer max decides when the window is still too wide: a width of 1100 on a 1024 screen
  // gives an upper limit of -80, and x becomes 4, the left edge plus the frame.
  const int x = std::max(left, std::min(geometry.x(), available.left() + available.width() - frame.right() - w));
  const int y = std::max(top, std::min(geometry.y(), available.top() + available.height() - frame.bottom() - h));
  return QRect(x, y, w, h);
}

QPoint FrameClearOf(const QRect& frame, const QRect& obstacle, const QRect& available, int gap) {
  if (!frame.intersects(obstacle)) return frame.topLeft();
  // std::clamp is undefined when high is below low, which happens when the frame is larger than
  // the available area; the low edge is taken then.
  auto clamp = [](int v, int low, int high) { return high < low ? low : std::clamp(v, low, high); };
  const int y = clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height());
  const int x = clamp(frame.left(), available.left(), available.right() + 1 - frame.width());
  // QRect::right() and bottom() name the last pixel inside, hence the + 1. An obstacle at 0 with
  // width 100 has right() 99, so with a gap of 8 the frame starts at 108.
  const QPoint candidates[] = {
      {obstacle.right() + 1 + gap, y},
      {obstacle.left() - gap - frame.width(), y},
      {x, obstacle.bottom() + 1 + gap},
      {x, obstacle.top() - gap - frame.height()},
  };
  // The order of the candidates is the order of preference; the first that fits entirely and
  // misses the obstacle wins.
  for (const QPoint& p : candidates) {
    const QRect placed(p, frame.size());
    if (available.contains(placed) && !placed.intersects(obstacle)) return p;
  }
  return frame.topLeft();
}

QMargins DrawnWindowFrame(const QWidget* window) {
  const QRect geometry = window->geometry();
  const QRect frameGeometry = window->frameGeometry();
  return QMargins(geometry.left() - frameGeometry.left(), geometry.top() - frameGeometry.top(),
                  frameGeometry.right() - geometry.right(), frameGeometry.bottom() - geometry.bottom());
}

QMargins WindowFrame(const QWidget* window) {
  const QMargins frame = DrawnWindowFrame(window);
  return frame.isNull() ? kAssumedWindowFrame : frame;
}

void FitWindowToScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  // The centre may lie on no screen at all, for instance after a monitor was removed, so the
  // window's own screen and then the primary one are tried.
  QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
  if (!screen) screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect geometry = window->geometry();
  const Qt::WindowFlags flags = window->windowFlags();
  const bool frameless = flags.testFlag(Qt::FramelessWindowHint) || window->windowType() == Qt::Popup ||
                         window->windowType() == Qt::ToolTip || window->windowType() == Qt::SplashScreen;
  // A frameless window has null margins for good, so WindowFrame would wrongly reserve the assumed
  // frame for it.
  const QMargins frame = frameless ? DrawnWindowFrame(window) : WindowFrame(window);
  // A dialog that nobody placed is centred on its parent, inside the screen, as it shows.
  const bool keepPlace = qobject_cast<QDialog*>(window) && !window->testAttribute(Qt::WA_Moved);
  const QRect fitted =
      FitFrameInside(geometry, frame, screen->availableGeometry(), window->minimumSize(), keepPlace);
  if (fitted == geometry) return;
  // Only resize() is used here because setGeometry() would mark the dialog as moved, and Qt would
  // then no longer centre it on its parent.
  if (keepPlace)
    window->resize(fitted.size());
  else
    window->setGeometry(fitted);
}

namespace {

// The room a dialog's contents have on its screen, inside an assumed window frame.
QSize RoomForDialog(QDialog* dialog) {
  QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  // Without a screen, a 16384 pixel square stands in, so practically every form counts as fitting.
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
  return QSize(available.width() - kAssumedWindowFrame.left() - kAssumedWindowFrame.right(),
               available.height() - kAssumedWindowFrame.top() - kAssumedWindowFrame.bottom());
}

}  // namespace

void FitDialogFormToScreen(QDialog* dialog) {
  QLayout* form = dialog ? dialog->layout() : nullptr;
  if (!form) return;
  // The old limits must go before measuring and resizing, or a fixed size would hold the dialog
  // where it was.
  dialog->setMinimumSize(0, 0);
  dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QSize room = RoomForDialog(dialog);
  form->activate();
  const QSize need = form->totalMinimumSize();
  if (need.width() <= room.width() && need.height() <= room.height()) {
    // Grows to the size hint, is cut to the room, and never ends below the need. A 300 by 200
    // dialog with hint 420 by 180 becomes 420 by 200 if the room allows.
    dialog->resize(dialog->size().expandedTo(form->totalSizeHint()).boundedTo(room).expandedTo(need));
    return;
  }
  // Too large for the screen: the form scrolls, the buttons stay in reach.
  QDialogButtonBox* buttons = nullptr;
  // Looks only at the form's direct items; a button box in a nested layout is not found and
  // scrolls with the rest.
  for (int i = 0; i < form->count(); ++i)
    if (auto* box = qobject_cast<QDialogButtonBox*>(form->itemAt(i)->widget())) buttons = box;
  // Must precede the move of the layout: once out of it, the button box stays a child of the
  // dialog instead of moving into the scrolled content.
  if (buttons) form->removeWidget(buttons);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("scrolledForm"));
  content->setLayout(form);  // takes the layout, and its widgets, from the dialog
  auto* scroll = new QScrollArea(dialog);
  scroll->setObjectName(QStringLiteral("formScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // A widget holds one layout at a time, so this one can be installed only after the form has left
  // the dialog.
  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->addWidget(scroll, 1);
  if (buttons) outer->addWidget(buttons);
  const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The extra 8 pixels are the outer margins, 4 on each side, and the bar width keeps a vertical
  // scroll bar from covering the content. Content of 600 by 1200 with a 16 pixel bar asks for 624
  // by 1208, before the buttons are added and the room cuts it.
  QSize size = content->sizeHint().expandedTo(content->minimumSizeHint()) + QSize(bar + 8, 8);
  if (buttons) size.rheight() += buttons->sizeHint().height() + outer->spacing();
  dialog->resize(size.boundedTo(room));
}

void FreeFixedDialogSize(QDialog* dialog) {
  QLayout* form = dialog ? dialog->layout() : nullptr;
  if (!form) return;
  const QSize drawn = dialog->size();
  dialog->setMinimumSize(0, 0);
  dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QSize room = RoomForDialog(dialog);
  form->activate();
  const QSize need = form->totalMinimumSize();
  // The drawn size is the starting point here, not the size hint: 252 by 147 with a need of 280 by
  // 130 opens at 280 by 147.
  if (need.width() <= room.width() && need.height() <= room.height())
    dialog->resize(drawn.expandedTo(need));
  else
    FitDialogFormToScreen(dialog);
}

void WidenFieldsToTheirValues(QWidget* form) {
  if (!form) return;
  for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
    // A spin box sizes its own editor from its range.
    if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) continue;
    const QString text = edit->displayText();
    if (text.isEmpty()) continue;
    const QMargins margins = edit->textMargins();
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    // Two pixels of the editor's own margin each side, and one for the cursor.
    const int need = edit->fontMetrics().horizontalAdvance(text) + 2 * frame + 5 + margins.left() + margins.right();
    // A short value keeps the field's own least width.
    if (need <= std::max(edit->minimumWidth(), edit->minimumSizeHint().width())) continue;
    // The maximum is raised first so that the minimum never exceeds it. A text 90 pixels wide with
    // a frame of 2 and no text margins needs 90 + 4 + 5 = 99.
    if (edit->maximumWidth() < need) edit->setMaximumWidth(need);
    edit->setMinimumWidth(need);
  }
}
