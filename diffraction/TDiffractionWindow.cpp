/*
 * Shows one simulated pattern in a window and turns painting, mouse, wheel, key and menu events
 * into calls on its lattice and on an optional background image. Painting goes from the fill
 * through the image to the lattice, and the picture made for copying and saving takes nearly the
 * same path. Zooming changes the lattice, and while mScaleToModel is set the image is then resized
 * to match. The mouse handlers share lastMousePoint: a press sets it and each handled move
 * advances it. Most menu slots first compare gFrontWindow with this window, and a press inside the
 * window makes it the front one.
 */
#include "diffraction/TDiffractionWindow.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/Numerics.h"
#include "image/TImage.h"
#include "core/UserMessages.h"
#include "diffraction/PatternOverlay.h"
#include "diffraction/TRecipLattice.h"
#include "drawing/BackgroundImage.h"
#include "drawing/TDrawingArea.h"
#include "drawing/TSectionDrawingAreaBase.h"
#include "interface/SectionDisplay.h"
#include "interface/TSectionModel.h"

// A null w or a window of another class makes the cast give null, so both answer false.
bool DiffractionWindowShowsBackgroundImage(const QWidget* w) {
  auto* window = qobject_cast<const TDiffractionWindow*>(w);
  return window && window->mBackgroundImage;
}

// The lattice must not be null, since it is used here without a test; from now on the window owns
// it. The geometry is set before the centre is taken, because the centre is half of the new width
// and height.
TDiffractionWindow::TDiffractionWindow(TRecipLattice* lattice, TCommander* commander)
    : TWindow(commander), mLattice(lattice) {
  mLattice->SetWindow(this);
  kind = FourCC("DfrW");
  setGeometry(QRect(geometry().topLeft(), QSize(kWindowWidth, kWindowHeight)));
  mLattice->SetParentWidget(this);
  mLattice->mCenter = QPoint(width() / 2, height() / 2);
  statusBar()->showMessage(tr("Info:"));
  SetupMenuCallBacks();
  show();
}

TDiffractionWindow::~TDiffractionWindow() {
  delete mLattice;
  mLattice = nullptr;
  delete mBackgroundImage;
  mBackgroundImage = nullptr;
}

// The text is read as UTF-8; null shows the bare "Info: ".
void TDiffractionWindow::WriteInfo(char const* text) {
  statusBar()->showMessage(QStringLiteral("Info: %1").arg(QString::fromUtf8(text ? text : "")));
}

// Everything is switched off first and then four tools on; the other order would leave none of
// them enabled.
void TDiffractionWindow::SetToolButtons() {
  DisableAllTools();
  for (int tool : {kPointerTool, kRotateTool, kHandTool, kZoomTool}) EnableTool(tool);
}

void TDiffractionWindow::SetupMenuCallBacks() { TWindow::SetupMenuCallBacks(); }

// ---- painting and the picture

void TDiffractionWindow::paintEvent(QPaintEvent*) {
  if (!mLattice) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // White on black overrides the window colour chosen for the pattern.
  const QColor fill = mLattice->mDrawWhiteOnBlack ? QColor(Qt::black) : ToQColor(mLattice->mWindowColor);
  // A QRect built from two points includes both, hence the -1: a width of 400 runs from 0 to 399.
  painter.fillRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)), fill);
  if (mBackgroundImage) mBackgroundImage->Draw(painter);
  // The menu bar lies over the top of the window; a saved picture has none.
  const QWidget* bar = menuWidget();
  // QRect::bottom() is the last row inside the bar, so the text starts one below it: a 24-pixel
  // bar at the top ends at row 23 and gives 24. The value is set back to 0 after drawing, so that
  // qImage(), which draws the same lattice, leaves no gap for a bar.
  mLattice->mTextTop = bar && bar->isVisible() ? bar->geometry().bottom() + 1 : 0;
  mLattice->Draw(painter);
  mLattice->mTextTop = 0;
  // Drawn last, so that the overlay lies on top of the finished pattern.
  if (mLattice->mDoubleDiffraction) DrawDoubleDiffraction(painter, *mLattice, mLattice, 5.0f);
}

QImage TDiffractionWindow::qImage() {
  // Clearing the lowest bit rounds each side down to an even number: a window 401 by 300 gives a
  // picture 400 by 300. The drawing still uses the window's size, and the surplus column or row is
  // clipped.
  QImage image(width() & ~1, height() & ~1, QImage::Format_ARGB32_Premultiplied);
  {
    // The inner block ends the painter before the image is converted; an image should not be read
    // while a painter is still active on it.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)), ToQColor(RGBwhite));
    if (mBackgroundImage) mBackgroundImage->Draw(painter);
    if (mLattice) mLattice->Draw(painter);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- background image

void TDiffractionWindow::SetBackgroundImage(TImage* image) {
  delete mBackgroundImage;
  mBackgroundImage = image;
  if (!image) return;
  image->SetParentWidget(this);
  mBackgroundCenter = PlaceBackgroundImage(*image, width(), height());
  mScaleToModel = false;
}

void TDiffractionWindow::scaleImageToModel() {
  if (!mBackgroundImage || !mLattice) return;
  const int unit = mBackgroundImage->unitKind;
  if (unit != kImageReciprocalAngstrom && unit != kImageReciprocalNanometre) return;
  // scaleX serves as the reciprocal length of one image pixel, for both directions. One 1/A is ten
  // 1/nm, so 0.05 in 1/nm becomes 0.005 in 1/A, the unit in which it is compared with the pattern.
  float s = mBackgroundImage->scaleX;
  if (unit == kImageReciprocalNanometre) s /= 10;
  // Before the first painting the scale is that of the camera length.
  float perPixel = mLattice->mReciprocalPerPixel;
  if (!(perPixel > 0) && mLattice->mCameraLength > 0) perPixel = 1.0f / mLattice->mCameraLength;
  if (!(perPixel > 0)) return;
  // Screen pixels per image pixel: 0.005 over a pattern scale of 0.0025 gives 2, so an image 1024
  // wide is drawn 2048 wide.
  const float r = s / perPixel;
  const float sw = r * mBackgroundImage->Width(), sh = r * mBackgroundImage->Height();
  // Bounds are 16-bit: a size past them leaves the image as it is.
  if (!(sw >= 0 && sh >= 0 && sw < 32767 && sh < 32767)) return;
  // Half the size is taken off the centre: with the centre at 300 and a width of 2048 the left
  // edge is -724 and the right edge 1323, the last pixel still belonging to the image.
  const int left = int(mBackgroundCenter.x() - 0.5f * sw), top = int(mBackgroundCenter.y() - 0.5f * sh);
  mBackgroundImage->SetRect(short(left), short(top), short(left + int(sw) - 1), short(top + int(sh) - 1));
}

void TDiffractionWindow::doCommandLoadBackgroundImage() {
  if (gFrontWindow != this) return;
  // The old image goes only when a new one came: a cancelled or failed load
  // keeps what was there.
  if (TImage* image = ReadBackgroundImage()) SetBackgroundImage(image);
  update();
}

void TDiffractionWindow::doCommandRemoveBackgroundImage() {
  if (gFrontWindow != this) return;
  if (mBackgroundImage) {
    delete mBackgroundImage;
    mBackgroundImage = nullptr;
    update();
  }
  // Cleared even when there was no image, so the option does not carry over to the next one.
  mScaleToModel = false;
}

// Each call flips the option. Switching it off leaves the image at its present size; switching it
// on fits the image at once, and later zooms and resizes keep it fitted.
void TDiffractionWindow::doCommandScaleBackgroundImage() {
  if (gFrontWindow != this) return;
  mScaleToModel = !mScaleToModel;
  if (!mScaleToModel) return;
  scaleImageToModel();
  update();
}

// ---- commands

void TDiffractionWindow::doCommandEditPattern() {
  if (!mLattice) return;
  mLattice->Edit();
  update();
}

// Puts two forms on the clipboard: a new lattice object, which doCommandPaste can open as a
// pattern again, and a picture of the window.
void TDiffractionWindow::doCommandCopy() {
  if (gFrontWindow != this || !mLattice) return;
  if (gClipBoard) gClipBoard->AddObjectToClipBoard(new TRecipLattice(mLattice));
  AddImageToClipBoard(qImage());
  SetClipBoardIsConverted(false);
  if (QAction* paste = FindSharedAction("actionPaste")) paste->setEnabled(true);
}

void TDiffractionWindow::doCommandDuplicate() {
  if (gFrontWindow != this || !mLattice) return;
  const QString title = QStringLiteral("Duplicate of ") + windowTitle();
  if (!GetDiffractionDialogs()) return;
  auto* copy = new TRecipLattice(mLattice);
  copy->Display();
  // The title can be given only once Display() has set a window on the copy, so a copy without one
  // is left alone.
  if (copy->window) copy->window->setWindowTitle(title);
}

void TDiffractionWindow::doCommandPaste() {
  if (gFrontWindow != this || !gClipBoard) return;
  TObject* clip = gClipBoard->ClipObject();
  if (!clip) return;
  // The type code decides which cast is valid. A picture becomes this window's background, a
  // pattern opens separately, and what is not recognised goes to the base class.
  const uint32_t type = clip->GetObjectType();
  if (type == FourCC("imag")) {
    SetBackgroundImage(new TImage(static_cast<TImage*>(clip), nullptr));
    update();
  } else if (type == FourCC("diff")) {
    if (!GetDiffractionDialogs()) return;
    (new TRecipLattice(static_cast<TRecipLattice*>(clip)))->Display();
  } else if (type == FourCC("xsec") || type == FourCC("infc")) {
    // A cross-section or an interface opens in a window of its own kind.
    auto* copy = dynamic_cast<TSectionModel*>(clip->Copy());
    // When the section cannot be displayed no window has taken the copy, so it is deleted here.
    if (copy && !DisplaySection(copy)) delete copy;
  } else {
    // Crystals open in crystal windows.
    TWindow::doCommandPaste();
  }
}

void TDiffractionWindow::doCommandSaveScreen() {
  if (gFrontWindow != this) return;
  // Taken before the file dialog opens, so the file shows the window as it was when the command
  // was given.
  const QImage picture = qImage();
  QSettings settings;
  const QString folder = settings.value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
  TFileDialogRequest request;
  request.caption = tr("Save Screen As");
  request.directory = folder + QLatin1Char('/') + windowTitle() + QStringLiteral(".png");
  // No GIF writer comes with the toolkit: only what can be written is offered.
  request.filter = tr("Image Files (*.tif *.png)");
  request.defaultSuffix = QStringLiteral("png");
  const QString path = GetSaveFileName(request);
  if (path.isEmpty()) return;
  // Lower case makes "A.TIF" match the writer's "tif". The test comes before the file is opened,
  // because opening for writing would create the file or empty an existing one.
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  if (!QImageWriter::supportedImageFormats().contains(suffix)) {
    PutMessage(QStringLiteral("Unable to save %1: pictures can be saved as TIFF (.tif) or PNG (.png) files.")
                   .arg(QFileInfo(path).fileName()));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    PutMessage(QStringLiteral("Unable to save %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return;
  }
  // The format is named from the checked suffix.
  if (!picture.save(&file, suffix.constData()))
    PutMessage(QStringLiteral("Unable to save %1: the picture could not be written.").arg(QFileInfo(path).fileName()));
}

void TDiffractionWindow::on_actionEditMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // The base class goes first, so that the states and texts set below are the ones that remain.
  TWindow::on_actionEditMenuAboutToShow();
  SetToolButtons();
  static const char* const copyTexts[] = {"Copy SAD Pattern", "Copy Ring Pattern", "Copy Kinematical CBED Pattern"};
  static const char* const duplicateTexts[] = {"Duplicate SAD Pattern", "Duplicate Ring Pattern",
                                               "Duplicate Kinematical CBED Pattern"};
  // The pattern type indexes both text tables, so their order must follow its values. Without a
  // lattice it is -1, and a value outside 0 to 2 keeps the texts as they are.
  const int type = mLattice ? int(mLattice->mPatternType) : -1;
  const bool named = type >= 0 && type < 3;
  if (QAction* copy = FindSharedAction("actionCopy")) {
    copy->setEnabled(true);
    if (named) copy->setText(QLatin1String(copyTexts[type]));
  }
  if (QAction* duplicate = FindSharedAction("actionDuplicate")) {
    duplicate->setEnabled(true);
    if (named) duplicate->setText(QLatin1String(duplicateTexts[type]));
  }
  if (QAction* load = FindSharedAction("actionLoad_Background_Image")) load->setEnabled(true);
  if (QAction* remove = FindSharedAction("actionRemove_Background_Image")) remove->setEnabled(mBackgroundImage);
  if (QAction* scale = FindSharedAction("actionScale_Background_Image")) {
    scale->setEnabled(mBackgroundImage);
    scale->setChecked(mScaleToModel);
  }
}

// ---- mouse, wheel and keys

bool TDiffractionWindow::RoundedPoint(const QPointF& position, QPoint& p) const {
  p = QPoint(inear(position.x()), inear(position.y()));
  return p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
}

// Camera length and magnification take the same factor, so they stay in step: a factor of 2
// doubles both. Callers must have checked that there is a lattice and that its camera length is
// not locked.
void TDiffractionWindow::Zoom(double factor) {
  mLattice->mCameraLength = float(mLattice->mCameraLength * factor);
  mLattice->SetMagnification(mLattice->GetMagnification() * factor);
  if (mBackgroundImage && mScaleToModel) scaleImageToModel();
}

void TDiffractionWindow::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  ClickSelect();
  QPoint p;
  if (!RoundedPoint(event->position(), p)) return;
  // The press is the starting point of a drag, so the first move is measured from here.
  currentMousePoint = lastMousePoint = p;
  gFrontWindow = this;
  if (event->button() == Qt::RightButton) {
    rightButtonDown = true;
    return;
  }
  if (event->button() != Qt::LeftButton || !mLattice) return;
  // Brings keyboard focus here, so that the delete and arrow keys reach keyPressEvent.
  setFocus(Qt::OtherFocusReason);
  leftButtonDown = true;
  switch (GetCurrentTool()) {
    case kPointerTool:
      // The lattice gets the first chance. If it takes the press the image is deselected;
      // otherwise the image is selected or deselected according to whether the point lies in it.
      if (mLattice->mousePressEvent(event, kPointerTool)) {
        if (mBackgroundImage) mBackgroundImage->Select(false);
      } else if (mBackgroundImage) {
        mBackgroundImage->Select(mBackgroundImage->InObject(p));
      }
      update();
      break;
    case kZoomTool: {
      if (mLattice->mLockCameraLength) break;
      const Qt::KeyboardModifiers m = event->modifiers();
      Zoom(ZoomToolFactor(TDrawingArea::OptionHeldForMouse(m), m & Qt::ShiftModifier));
      update();
      break;
    }
    case kRulerTool:
      mLattice->MeasureDistance(p, false);
      update();
      break;
    case kAngleTool:
      mLattice->MeasureAngle(p, false);
      update();
      break;
    default:
      break;
  }
}

void TDiffractionWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!mLattice) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  const QPoint p(inear(event->position().x()), inear(event->position().y()));
  // Moves smaller than a pixel round to the same point and are dropped.
  if (p == lastMousePoint) return;
  switch (GetCurrentTool()) {
    case kRotateTool:
      // The lattice gets the step since the last move, not since the press: going from x = 100 to
      // 103 and then 105 passes 3 and then 2.
      mLattice->Rotate(short(p.x() - lastMousePoint.x()), short(p.y() - lastMousePoint.y()),
                       bool(event->modifiers() & Qt::ShiftModifier));
      update();
      break;
    case kPointerTool:
      // A selected image takes the drag for itself, and the lattice does not see it.
      if (mBackgroundImage && mBackgroundImage->IsSelected()) {
        mBackgroundImage->mouseMoveEvent(event, kPointerTool);
        update();
      } else if (mLattice->mouseMoveEvent(event, kPointerTool) && mBackgroundImage && mScaleToModel) {
        scaleImageToModel();
        update();
      }
      break;
    default:
      break;
  }
  // Updated after the switch, because the rotation above needs the previous point.
  lastMousePoint = p;
}

void TDiffractionWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (mLattice) mLattice->mouseReleaseEvent(event, kPointerTool);
  QWidget::mouseReleaseEvent(event);
}

void TDiffractionWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  doubleClicked = true;
  if (!mLattice) return;
  if (TDrawingArea::OptionHeldForMouse(event->modifiers()) || optionDown)
    mLattice->Edit();
  else
    mLattice->mouseDoubleClickEvent(event, GetCurrentTool());
  update();
}

void TDiffractionWindow::wheelEvent(QWheelEvent* event) {
  const int d = event->angleDelta().y();
  // Qt counts wheel turns in eighths of a degree, with 120 for a usual notch, so tiny touchpad
  // movements are left to the parent. A locked camera length still accepts the event but does not
  // zoom.
  if (std::abs(d) < 6 || !mLattice) {
    event->ignore();
    return;
  }
  if (!mLattice->mLockCameraLength) Zoom(WheelZoomFactor(d));
  event->accept();
  update();
}

void TDiffractionWindow::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  shiftDown = m & Qt::ShiftModifier;
  optionDown = m & Qt::AltModifier;
  controlDown = m & Qt::MetaModifier;
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_X:
      // The first selection found is deleted: marked objects, then the current selection, then the
      // background image. Deleted pointers are nulled because later events test them.
      if (IsAnyObjectSelected()) {
        DeleteSelectedObjects();
      } else if (currentSelection && currentSelection->IsSelected()) {
        delete currentSelection;
        currentSelection = nullptr;
      } else if (mBackgroundImage && mBackgroundImage->IsSelected()) {
        delete mBackgroundImage;
        mBackgroundImage = nullptr;
      } else {
        return;
      }
      update();
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      const int k = event->key();
      const short dx = k == Qt::Key_Left ? -1 : k == Qt::Key_Right ? 1 : 0;
      const short dy = k == Qt::Key_Up ? -1 : k == Qt::Key_Down ? 1 : 0;
      // The arrows move marked objects before the background image, one unit for each key press.
      if (IsAnyObjectSelected())
        ShiftSelectedObjects(dx, dy);
      else if (mBackgroundImage && mBackgroundImage->IsSelected())
        mBackgroundImage->Shift(dx, dy);
      else
        return;
      update();
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

void TDiffractionWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!mLattice) return;
  // Keeps the pattern in the middle of the window. An image that follows the scale is recentred
  // with it, and any other image stays where it was placed.
  mLattice->mCenter = QPoint(width() / 2, height() / 2);
  if (mBackgroundImage && mScaleToModel) {
    mBackgroundCenter = mLattice->mCenter;
    scaleImageToModel();
  }
}

void TDiffractionWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* edit = menu.addAction(tr("Edit pattern..."));
  connect(edit, &QAction::triggered, this, &TDiffractionWindow::doCommandEditPattern);
  QMenu* options = menu.addMenu(tr("Image Options"));
  QAction* scale = options->addAction(tr("Scale to model"));
  scale->setCheckable(true);
  scale->setChecked(mScaleToModel);
  // Connected to triggered, which setChecked() does not emit, so showing the present state does
  // not flip the option.
  connect(scale, &QAction::triggered, this, &TDiffractionWindow::doCommandScaleBackgroundImage);
  options->setEnabled(mBackgroundImage != nullptr);
  RunPopupMenu(&menu, event->globalPos());
}
