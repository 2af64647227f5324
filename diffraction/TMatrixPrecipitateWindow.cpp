/*
 * Shows one matrix and precipitate pattern in a document window and turns mouse, wheel and menu
 * input into calls on that pattern. Painting and the copied picture both go through the pattern's
 * Draw on a white ground. The mouse handlers branch on the current tool and share the current and
 * last mouse points. The constructor gives the pattern its window and centre, and a resize sets
 * the centre again. The handlers accept a window without a pattern.
 */
#include "diffraction/TMatrixPrecipitateWindow.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/Numerics.h"
#include "core/Colors.h"
#include "core/RGBColor.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"
#include "diffraction/TRecipLattice.h"

namespace {

// Qt gives mouse positions as floating-point values; whole pixels let mouseMoveEvent compare two
// points exactly.
QPoint Rounded(const QPointF& p) { return QPoint(inear(p.x()), inear(p.y())); }

// Indexed by the pattern's crystal numbers, so the order must stay matrix, then precipitates 1 to
// 3.
const char* const kCrystalEntries[4] = {
    "Edit Matrix Diffraction Parameters...", "Edit Precipitate 1 Diffraction Parameters...",
    "Edit Precipitate 2 Diffraction Parameters...", "Edit Precipitate 3 Diffraction Parameters..."};

}  // namespace

TMatrixPrecipitateWindow::TMatrixPrecipitateWindow(TMatrixPrecipitateDiffractionPattern* pattern)
    : TWindow(nullptr), mPattern(pattern) {
  if (mPattern) mPattern->SetWindow(this);
  kind = FourCC("MPWn");
  QString title;
  if (mPattern) {
    for (int i = 0; i < 4; ++i) {
      if (!mPattern->IsShown(i)) continue;
      const QString name = QString::fromLatin1(mPattern->CrystalAt(i)->name);
      title += i == 0 ? "Matrix " + name : " - Precipitate " + name;
      // Only the crystals shown at this moment lose their Kikuchi lines; the setting of a hidden
      // one is not touched here.
      if (TRecipLattice* lattice = mPattern->LatticeAt(i)) lattice->mDrawKikuchiLines = false;
    }
  }
  SetupMenuCallBacks();
  setWindowTitle(title);
  if (mPattern) {
    const QRect g = geometry();
    // QRect's right and bottom are the last pixels inside, hence the + 1: a window 400 wide spans
    // 0 to 399 and its centre is 200.
    QPoint centre((g.right() - g.left() + 1) / 2, (g.bottom() - g.top() + 1) / 2);
    mPattern->SetCenter(centre);
  }
  SetupMenuCallBacks();
  AddWindowToWindowsMenu(this);
}

TMatrixPrecipitateWindow::~TMatrixPrecipitateWindow() {
  delete mPattern;
  mPattern = nullptr;
}

QImage TMatrixPrecipitateWindow::qImage() {
  QImage image(width(), height(), QImage::Format_ARGB32_Premultiplied);
  {
    // The inner block ends the painter before the image is converted, as the drawing must be
    // finished by then. Drawing uses the premultiplied format; the caller gets plain alpha.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), ToQColor(RGBwhite));
    if (mPattern) mPattern->Draw(painter);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

void TMatrixPrecipitateWindow::paintEvent(QPaintEvent*) {
  if (!mPattern) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), ToQColor(RGBwhite));
  mPattern->Draw(painter);
}

void TMatrixPrecipitateWindow::resizeEvent(QResizeEvent* event) {
  TWindow::resizeEvent(event);
  if (!mPattern) return;
  QPoint centre(width() / 2, height() / 2);
  mPattern->SetCenter(centre);
}

// Goes straight to QWidget, passing over any handling in TWindow; QWidget ignores keys it has no
// use for, so they travel on to the parent.
void TMatrixPrecipitateWindow::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

void TMatrixPrecipitateWindow::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  const QPoint p = Rounded(event->position());
  // A press outside is dropped before it can change the front window or the button flags. A
  // coordinate equal to the width or height still passes.
  if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) return;
  currentMousePoint = lastMousePoint = p;
  gFrontWindow = this;
  if (event->button() == Qt::LeftButton) {
    setFocus();
    leftButtonDown = true;
    if (mPattern) {
      switch (GetCurrentTool()) {
        case 8: mPattern->mousePressEvent(event, 0); break;
        case 1: {
          if (!mPattern->mLockCameraLength) {
            const Qt::KeyboardModifiers m = event->modifiers();
            const float f = float(ZoomToolFactor(m & Qt::AltModifier, m & Qt::ShiftModifier));
            // Both setters get their present value times the same factor: with f = 2, a common
            // camera length of 150 is passed on as 300.
            mPattern->SetCameraLength(float(mPattern->mCommonCameraLength * f));
            mPattern->SetMagnification(float(mPattern->GetMagnification() * f));
          }
          update();
          break;
        }
        case 0:
          mPattern->mousePressEvent(event, 0);
          update();
          break;
        default: break;
      }
    }
    lastMousePoint = currentMousePoint;
  } else if (event->button() == Qt::RightButton) {
    rightButtonDown = true;
  }
}

void TMatrixPrecipitateWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!mPattern) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  currentMousePoint = Rounded(event->position());
  // Events that stay on the same whole pixel end here, so they cause no turn and no repaint.
  if (currentMousePoint == lastMousePoint) return;
  if (!leftButtonDown) {
    leftButtonDown = true;
    lastMousePoint = currentMousePoint;
  }
  switch (GetCurrentTool()) {
    case 8:
      mPattern->Rotate(event);
      update();
      break;
    case 0: {
      mPattern->mouseMoveEvent(event, 0);
      TRecipLattice* selected = mPattern->mSelectedLattice;
      // After a pointer drag the selected lattice may differ from the common camera length, and
      // its value is then handed to the whole pattern. The common value is a double, so it is
      // narrowed to float first: 150.1 as a double differs from its own float copy.
      if (selected && selected->mCameraLength != float(mPattern->mCommonCameraLength))
        mPattern->SetCameraLength(selected->mCameraLength);
      break;
    }
    default: break;
  }
  lastMousePoint = currentMousePoint;
}

void TMatrixPrecipitateWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  doubleClicked = true;
  if (!mPattern) return;
  if (event->modifiers() & Qt::AltModifier) mPattern->SetOptions();
  else mPattern->Edit();
  update();
}

void TMatrixPrecipitateWindow::wheelEvent(QWheelEvent* event) {
  if (!mPattern) return;
  // While locked, the event is still accepted, so it does not pass on to a parent widget.
  if (mPattern->mLockCameraLength) {
    event->accept();
    return;
  }
  const int d = event->angleDelta().y();
  // Qt counts wheel movement in eighths of a degree, so steps under 0.75 degrees are ignored, as
  // is a purely sideways scroll, where d is 0. Small steps are not added up between events.
  if (std::abs(d) < 6) return;
  const float f = float(WheelZoomFactor(d));
  mPattern->SetCameraLength(float(mPattern->mCommonCameraLength * f));
  mPattern->SetMagnification(float(mPattern->GetMagnification() * f));
  update();
  event->accept();
}

QMenu* TMatrixPrecipitateWindow::ContextMenu() {
  auto* menu = new QMenu;
  menu->addAction("Edit Common Diffraction Parameters...")->setData(-1);
  menu->addSeparator();
  // The data holds the crystal index, not the entry's position, because hidden crystals leave
  // gaps: with only the matrix and precipitate 2 shown, the values are 0 and 2.
  for (int i = 0; i < 4; ++i)
    if (mPattern && mPattern->IsShown(i)) menu->addAction(kCrystalEntries[i])->setData(i);
  return menu;
}

void TMatrixPrecipitateWindow::RunContextAction(int choice) {
  if (!mPattern) return;
  // Any negative choice opens the common dialog, so callers must keep a dismissed menu away from
  // here.
  if (choice < 0) {
    mPattern->Edit();
    return;
  }
  TRecipLattice* lattice = mPattern->LatticeAt(choice);
  if (!lattice) return;
  if (TDiffractionDialogs* dialogs = GetDiffractionDialogs())
    dialogs->EditLatticeOptions(*lattice, this, QStringLiteral("SAD Pattern Options"));
  update();
}

void TMatrixPrecipitateWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  QMenu* menu = ContextMenu();
  QAction* chosen = menu->exec(event->globalPos());
  // Read before the menu is deleted, because the menu owns its actions. A dismissed menu gives -2,
  // which fails the test below, while -1 would open the common dialog.
  const int choice = chosen ? chosen->data().toInt() : -2;
  delete menu;
  if (choice >= -1) RunContextAction(choice);
}

// These are the tools mousePressEvent has cases for; enabling another one here needs a case there
// too.
void TMatrixPrecipitateWindow::SetToolButtons() {
  DisableAllTools();
  EnableTool(0);
  EnableTool(8);
  EnableTool(1);
}

void TMatrixPrecipitateWindow::doCommandCopy() {
  if (gFrontWindow != this) return;
  if (gClipBoard) gClipBoard->AddObjectToClipBoard(nullptr);
  AddImageToClipBoard(qImage());
  SetClipBoardIsConverted(false);
}

void TMatrixPrecipitateWindow::on_actionEditMenuAboutToShow() {
  // The base class goes first, since its refresh would undo the enabling below.
  TWindow::on_actionEditMenuAboutToShow();
  if (gFrontWindow != this) return;
  if (QAction* copy = FindSharedAction("actionCopy")) copy->setEnabled(true);
}

void TMatrixPrecipitateWindow::on_actionViewMenuAboutToShow() {
  TWindow::on_actionViewMenuAboutToShow();
  if (gFrontWindow != this || !gTheApp) return;
  if (auto* action = gTheApp->findChild<QAction*>("actionReciprocal_Lattice_Options")) action->setEnabled(true);
}

void TMatrixPrecipitateWindow::doSetReciprocalLatticeOptions() {
  if (gFrontWindow == this && mPattern) mPattern->Edit();
}
