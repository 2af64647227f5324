// Select all, background colour and image, randomize and save the window as an image.
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QStatusBar>
#include <QDir>
#include <cmath>

#include "core/Colors.h"
#include "image/TImage.h"
#include "core/UserMessages.h"
#include "dialogs/TRandomizeDialog.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/BackgroundImage.h"
#include "drawing/WindowPictures.h"
#include "drawing/TAreaSelection.h"
#include "drawing/TCrystalDrawingArea.h"

TImage* ImageFromFile(const QString& path) { return ReadPictureAsImage(path); }

void TCrystalWindow::doCommandSelectAll() {
  if (!IsFront() || !crystal) return;
  T3DSelection* s = nullptr;
  if (renderer == kQPainterRenderer && crystalArea && crystalArea->current3DSelection)
    s = crystalArea->current3DSelection->CrystalSelection();
  crystal->selectAllAtoms(s);
  // The selection shows only as a colour; the status line says how many it took.
  int selected = 0;
  for (int i = 0; i < crystal->screenAtomCount && crystal->screenAtoms; ++i)
    if (crystal->screenAtoms[i].drawingState == kDrawSelected) ++selected;
  statusBar()->showMessage(selected == 1 ? tr("1 atom selected") : tr("%1 atoms selected").arg(selected));
  if (crystalArea) crystalArea->update();
  refreshAtomCommands();
}

void TCrystalWindow::doCommandCustomBackground() {
  if (!IsFront()) return;
  QColor colour;
  ConvertRGBColorToQColor(&backgroundColor, &colour);
  ChooseColor(&colour);  // cancelled: the colour stays as it was
  windowColor = kWindowColorCustom;
  ConvertQColorToRGBColor(&colour, &backgroundColor);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->windowColor = kWindowColorCustom;
  update();
}

void TCrystalWindow::doCommandLoadBackgroundImage() {
  if (!IsFront() || !crystalArea) return;
  // The old image goes only once a new one was read.
  LoadBackgroundImage(crystalArea->size(), [this](TImage* image, QPoint centre) {
    crystalArea->removeBackgroundImage();
    crystalArea->setBackgroundImage(image);
    crystalArea->imageCenter = centre;
    crystalArea->imageScaled = false;
  });
  update();
}

void TCrystalWindow::doCommandRemoveBackgroundImage() {
  if (!IsFront() || !crystalArea) return;
  if (crystalArea->backgroundImage) {
    crystalArea->removeBackgroundImage();
    update();
  }
  crystalArea->imageScaled = false;
}

void TCrystalWindow::doCommandRandomizeAtoms() {
  if (!IsFront() || !crystal) return;
  const bool selection = crystalArea && (crystalArea->currentSelection || crystalArea->current3DSelection);
  // A cancelled dialog moves no atom.
  if (!RunRandomizeDialog(crystal, selection, this)) return;
  TSelection* area2D =
      crystalArea && crystalArea->currentSelection ? crystalArea->currentSelection->CrystalSelection() : nullptr;
  T3DSelection* area3D =
      crystalArea && crystalArea->current3DSelection ? crystalArea->current3DSelection->CrystalSelection() : nullptr;
  if (area3D) crystal->RandomizeAtoms(gRandomizeData, area3D);
  else if (area2D) crystal->RandomizeAtoms(gRandomizeData, area2D);
  else crystal->RandomizeAtoms(gRandomizeData, false);
  if (crystalArea) crystalArea->update();
  update();
}

void TCrystalWindow::doCommandSaveScreen() {
  if (!IsFront()) return;
  const QString folder = crystal && crystal->hasFile ? crystal->fileInfo.absolutePath() : QStringLiteral("/");
  // The picture leaves out the status bar and the zone axis.
  SaveScreen(folder, windowTitle(), size(), [this](QPixmap& pixmap) {
    statusBar()->hide();
    const bool zoneAxis = crystal ? crystal->drawZoneAxis : false;
    if (crystal) crystal->drawZoneAxis = false;
    if (renderer == kOpenGLRenderer && openGLWidget && openGLWidget->isVisible()) {
      // The OpenGL view is read from its own frame buffer and the rest of the
      // window rendered around it: rendering the view through the widget tree
      // left the live view black.
      // The menu that chose the command has just closed: its expose and
      // repaint go first, or the view is read while covered and stays black.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      const QRect view(openGLWidget->mapTo(this, QPoint(0, 0)), openGLWidget->size());
      render(&pixmap, QPoint(0, 0), QRegion(rect()) - QRegion(view),
             QWidget::DrawWindowBackground | QWidget::DrawChildren);
      const QImage frame = openGLWidget->grabFramebuffer();
      QPainter painter(&pixmap);
      painter.drawImage(view, frame);
    } else {
      render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    statusBar()->show();
    if (crystal) crystal->drawZoneAxis = zoneAxis;
  });
}
