// The crystal window: construction, naming, renderer switch, captures,
// conversions, atom clipboard and lights.
#include "crystalwindow/TCrystalWindow.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "app/SharedMenus.h"
#include "app/TToolWindow.h"
#include "builders/Particles.h"
#include "core/Colors.h"
#include "core/TObjectList.h"
#include "core/TVector.h"
#include "core/UserMessages.h"
#include "crystal/ViewProjectionHold.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/TCrystalDrawingArea.h"

// Builds, names and destroys the window of one crystal and swaps the view that shows it. The
// constructor given a crystal sets the plain state, names the window, makes a view through
// setRenderer and registers the window last; the other constructor makes no view. setRenderer
// creates the new view, installs eventFilter on it, hands over the light values and deletes the
// old view. Captures, conversions and light steps then depend on which of openGLWidget and
// crystalArea exists, so either pointer can be null. Window and view hold separate light values,
// which setRenderer carries across a switch.
QList<TCrystalWindow*> gCrystalWindowList;
int TCrystalWindow::numberOfCrystalWindows = 0;

namespace {

constexpr short kCrystalDisplayWidth = 750;
constexpr short kCrystalDisplayHeight = 620;

void EnableNewInterface(bool on) {
  if (QAction* a = FindSharedAction("actionNew_Interface")) a->setEnabled(on);
}

// Clears the lowest bit, so 751 becomes 750 and 750 stays. Zero stays zero, but -1 would become
// -2, which is why eventFilter tests for a positive size first.
int EvenDown(int v) { return v & ~1; }

// The view is painted while the zone axis is hidden; restored on scope exit.
class ZoneAxisHidden {
 public:
  // A null crystal is accepted and counts as a hidden axis. The flag is saved rather than assumed
  // true, so an axis that was already off stays off afterwards.
  explicit ZoneAxisHidden(TCrystal* c) : crystal(c), saved(c ? c->drawZoneAxis : false) {
    if (crystal) crystal->drawZoneAxis = false;
  }
  ~ZoneAxisHidden() {
    if (crystal) crystal->drawZoneAxis = saved;
  }

 private:
  TCrystal* crystal;
  bool saved;
};

}  // namespace

// ---- construction and naming

TCrystalWindow::TCrystalWindow(TCrystal* c, QString path) : TWindow(nullptr), filePath(path), crystal(c) {
  // Runs before anything else because setRenderer below hands windowColor to an OpenGL view.
  InitWindowState();
  if (crystal) {
    if (!path.isEmpty()) {
      BindToPath(path);
    } else {
      QString name = QString::fromLatin1(crystal->name);
      // The fallback name is written back to the crystal too, so the crystal and the window title
      // do not start from different names.
      if (name.isEmpty()) {
        name = QStringLiteral("untitled");
        crystal->SetName(name);
      }
      assignWindowName(name);
    }
    crystal->displayWidth = kCrystalDisplayWidth;
    crystal->displayHeight = kCrystalDisplayHeight;
  }
  if (crystal && crystal->useOpenGL) {
    crystal->SetWindow(this);
    setRenderer(kOpenGLRenderer);
  } else {
    setRenderer(kQPainterRenderer);
  }
  if (crystal) {
    // The central widget exists only after setRenderer, so the crystal's rectangle can be taken
    // from its size no earlier than here; SetCenter follows once the rectangle is known.
    if (QWidget* w = centralWidget())
      crystal->SetRect(0, 0, static_cast<short>(w->width()), static_cast<short>(w->height()));
    InitViewRecord();
    crystal->SetCenter();
  }
  statusBar()->showMessage(tr("Info:"));
  // Registration comes after the naming: the window is not yet in gCrystalWindowList when
  // assignWindowName searches it, so its own title cannot count as taken.
  RegisterWindow();
  OfferElementToBuilders();
}

// A structure without basis atoms, or whose first atom has atomic number 0, leaves the builder's
// element as it was.
void TCrystalWindow::OfferElementToBuilders() {
  // The particle builders offer the element of the structure opened last.
  if (crystal && crystal->basisAtoms && crystal->numBasisAtoms > 0 && crystal->basisAtoms[0].atomicNumber > 0)
    gIcosahedralParticleRecord.element = crystal->basisAtoms[0].atomicNumber;
}

// The crystal and both view pointers stay null here, since setRenderer is not called. Methods that
// can run on such a window have to test them.
TCrystalWindow::TCrystalWindow(TCommander* commander) : TWindow(commander) {
  InitWindowState();
  RegisterWindow();
}

void TCrystalWindow::InitWindowState() {
  kind = FourCC("CryW");
  drawAntiAliased = true;
  planeUnderConstruction = nullptr;
  windowColor = kWindowColorBlack;
  backgroundColor = RGBblack;
  rotationAxis = 1;
  animating = false;
  recording = false;
}

// Needs a non-null crystal. The base name drops only the last suffix, so "Si.110.cif" gives
// "Si.110". The crystal keeps this plain name even when the title receives a number to make it
// unique.
void TCrystalWindow::BindToPath(const QString& path) {
  filePath = path;
  crystal->fileInfo = QFileInfo(path);
  crystal->hasFile = true;
  setWindowFilePath(path);
  fileBaseName = QFileInfo(path).completeBaseName();
  crystal->SetName(fileBaseName);
  assignWindowName(fileBaseName);
}

void TCrystalWindow::InitViewRecord() {
  // Starting from a fresh record clears values left by an earlier fill, and gives a window without
  // a crystal the defaults.
  viewRecord = CrystalViewRecord();
  if (!crystal) return;
  viewRecord.hexagonalAxes = crystal->hexagonalAxes;
  viewRecord.direction = crystal->zoneAxis;
  // The four-index form is derived from the direction stored just above, so the two must be set in
  // this order and kept in step.
  Convert3IndexNotationTo4(viewRecord.direction, viewRecord.direction4);
  viewRecord.showPlane = crystal->showPlane;
  viewRecord.planeIndices = crystal->planeHKL;
  viewRecord.planeDistance = crystal->planeDistance;
  viewRecord.hideAtomsInside = crystal->hideAtomsInside;
  viewRecord.hideAtomsOutside = crystal->hideAtomsOutside;
}

void TCrystalWindow::RegisterWindow() {
  SetupMenuCallBacks();
  ++numberOfCrystalWindows;
  gCrystalWindowList.append(this);
  EnableNewInterface(true);
}

TCrystalWindow::~TCrystalWindow() {
  // Timers and the recorder go first: nothing may fire on a half-destroyed window.
  if (recording) stopRecording();
  delete timer;
  timer = nullptr;
  // The member is cleared before the crystal is deleted, so code reached during the deletion finds
  // null instead of a half-destroyed crystal. The views need the same treatment: as child widgets
  // they outlive the crystal until the base class destructor removes them.
  TCrystal* doomed = crystal;
  crystal = nullptr;
  if (openGLWidget) openGLWidget->crystal = nullptr;
  if (crystalArea) crystalArea->crystal = nullptr;
  delete doomed;
  delete polyhedraDialog.data();
  delete planeDialog.data();
  gCrystalWindowList.removeOne(this);
  if (--numberOfCrystalWindows == 0) EnableNewInterface(false);
  if (numberOfCrystalWindows < 0) numberOfCrystalWindows = 0;
  qDeleteAll(atomClipboard);
  atomClipboard.clear();
}

void TCrystalWindow::assignWindowName(QString name) {
  auto taken = [](const QString& title) {
    for (TCrystalWindow* w : gCrystalWindowList)
      if (w->windowTitle() == title) return true;
    return false;
  };
  // The bare name is tried first, then numbers from 1. The number is always added to the original
  // name: with "Si" and "Si-1" taken the result is "Si-2", not "Si-1-1".
  QString title = name;
  for (int n = 1; taken(title); ++n) title = name + QLatin1Char('-') + QString::number(n);
  setWindowTitle(title);
}

// ---- renderer and appearance

void TCrystalWindow::setRenderer(RendererType type) {
  renderer = type;
  if (type == kOpenGLRenderer) {
    TCrystalDrawingArea* oldArea = crystalArea;
    if (crystal) crystal->setUseOpenGL(true);
    openGLWidget = new TOpenGLWidget(this);
    openGLWidget->crystal = crystal;
    openGLWidget->windowColor = windowColor;
    const QRect g = openGLWidget->geometry();
    openGLWidget->setGeometry(g.x(), g.y(), EvenDown(g.width()), EvenDown(g.height()));
    openGLWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    openGLWidget->setFocusPolicy(Qt::StrongFocus);
    // A new view knows nothing of earlier light steps; this gives it the values the window kept
    // while no OpenGL view existed.
    openGLWidget->SetLightSource(lightPosition, ambientLight, specularLight);
    drawingArea = nullptr;
    if (crystal) {
      crystal->SetParentWidget(openGLWidget);
      crystal->SetWindow(this);
      if (crystal->objectList)
        for (TObjectEntry* e = crystal->objectList->head; e; e = e->next) {
          e->object->SetWindow(this);
          e->object->SetParentWidget(nullptr);
        }
    }
    // Each new view needs the filter installed again, because eventFilter keeps the sizes even and
    // refreshes the modified mark from the view's own events.
    openGLWidget->installEventFilter(this);
    setCentralWidget(openGLWidget);
    openGLWidget->showMaximized();
    if (openGLWidget->context()) openGLWidget->makeCurrent();
    // The member is cleared before the old area is deleted, so nothing can reach the dying widget
    // through it. The same order is used for openGLWidget in the other branch.
    crystalArea = nullptr;
    delete oldArea;
  } else if (type == kQPainterRenderer) {
    // Showing the new view sends it and the window several resize events: the
    // atoms are projected once, at the end, for the size they settle at.
    TViewProjectionHold oneProjection(crystal);
    // The view's light values are saved before it is deleted, so the next OpenGL view starts with
    // them. On the first call from the constructor there is no view, and the window keeps its
    // initial values.
    if (openGLWidget) {
      std::copy(openGLWidget->lightPosition, openGLWidget->lightPosition + 4, lightPosition);
      std::copy(openGLWidget->ambient, openGLWidget->ambient + 4, ambientLight);
      std::copy(openGLWidget->specular, openGLWidget->specular + 4, specularLight);
    }
    TOpenGLWidget* oldGL = openGLWidget;
    crystalArea = new TCrystalDrawingArea(crystal, this);
    crystalArea->installEventFilter(this);
    setCentralWidget(crystalArea);
    crystalArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    crystalArea->setFocusPolicy(Qt::StrongFocus);
    crystalArea->showMaximized();
    openGLWidget = nullptr;
    delete oldGL;
    drawingArea = crystalArea;
    show();
    const QRect g = crystalArea->geometry();
    crystalArea->setGeometry(g.x(), g.y(), EvenDown(width()), EvenDown(height()));
    if (crystal) {
      crystal->SetParentWidget(crystalArea);
      if (crystal->objectList)
        for (TObjectEntry* e = crystal->objectList->head; e; e = e->next) e->object->SetParentWidget(crystalArea);
      if (TObject* lattice = ReciprocalLatticeOf(crystal)) lattice->SetParentWidget(crystalArea);
      // The crystal is told of the renderer before it is centred, and the atoms are updated last,
      // so that they are computed for the final renderer, size and centre.
      crystal->setUseOpenGL(false);
      crystal->SetCenter();
      crystal->UpdateViewAtoms();
    }
  }
}

bool TCrystalWindow::eventFilter(QObject* watched, QEvent* event) {
  // Every change to the crystal ends in a repaint of the view: the title follows.
  if (event->type() == QEvent::Paint && watched == centralWidget()) ShowModifiedState();
  if (event->type() == QEvent::Resize && watched == centralWidget()) {
    auto* view = static_cast<QWidget*>(watched);
    const int w = view->width(), h = view->height();
    // Only positive odd sides need correcting: 751 x 620 leads to 750 x 620, while a side of 0 is
    // left alone.
    if ((w > 0 && (w & 1)) || (h > 0 && (h & 1))) {
      if (view == openGLWidget) {
        // Resizing an OpenGL view from inside its own resize event leaves the
        // screen showing a stale frame buffer (black) for good, although the
        // new one draws: let this size through and even it out afterwards.
        QPointer<QWidget> guarded(view);
        // The view may be deleted by a renderer switch before the timer fires, which the guarded
        // pointer detects. The size is read again because another resize may have come in between;
        // with the window as context object, the call is dropped if the window goes first.
        QTimer::singleShot(0, this, [guarded] {
          if (!guarded) return;
          const int ow = guarded->width(), oh = guarded->height();
          if ((ow > 0 && (ow & 1)) || (oh > 0 && (oh & 1)))
            guarded->resize(ow > 0 ? EvenDown(ow) : ow, oh > 0 ? EvenDown(oh) : oh);
        });
        return TWindow::eventFilter(watched, event);
      }
      // This resize sends a nested event through the same filter. Its sides are already even, so
      // it fails the test above and the recursion ends after one step.
      view->resize(w > 0 ? EvenDown(w) : w, h > 0 ? EvenDown(h) : h);
      return true;  // the odd size is stale: the even one was just delivered
    }
  }
  return TWindow::eventFilter(watched, event);
}

// Changes only the window's stored values: no repaint, and nothing is passed to an existing view.
// None and custom leave backgroundColor as it is, so a custom colour has to be stored separately.
void TCrystalWindow::setWindowColor(CrystalWindowColor color) {
  windowColor = color;
  switch (color) {
    case kWindowColorBlack: backgroundColor = RGBblack; break;
    case kWindowColorWhite: backgroundColor = RGBwhite; break;
    case kWindowColorRed: backgroundColor = RGBred; break;
    case kWindowColorGreen: backgroundColor = RGBgreen; break;
    case kWindowColorBlue: backgroundColor = RGBblue; break;
    default: break;
  }
}

// The status bar shows the text after "Info: ", the log receives it without that prefix and with a
// line end. Null is treated as empty text.
void TCrystalWindow::WriteInfo(const char* text) {
  const QString t = text ? QString::fromLatin1(text) : QString();
  statusBar()->showMessage(QStringLiteral("Info: %1").arg(t));
  Report(t + QLatin1Char('\n'));
}

void TCrystalWindow::activateWindow() { QWidget::activateWindow(); }

void TCrystalWindow::SetToolButtons() {
  // Enabling everything first makes the outcome independent of which tools were disabled before.
  EnableAllTools();
  for (int tool : {5, 14, 6, 7, 11}) DisableTool(tool);
}

void TCrystalWindow::SetupMenuCallBacks() { TWindow::SetupMenuCallBacks(); }

void TCrystalWindow::update() {
  if (renderer == kOpenGLRenderer && openGLWidget) {
    openGLWidget->update();
    openGLWidget->update();
  } else if (crystalArea) {
    crystalArea->update();
  }
  // No activation: the animation repaints a background window every tick.
  ShowModifiedState();
}

void TCrystalWindow::ShowModifiedState() {
  // Without a title there is no place for the mark yet; the next repaint sets it.
  if (QMainWindow::windowTitle().isEmpty()) return;
  // A window without a crystal counts as unmodified.
  const bool changed = crystal && crystal->modified;
  // This runs on every paint of the view, so an unchanged state must leave early; otherwise each
  // paint would refresh the File menu.
  if (isWindowModified() == changed) return;
  setWindowModified(changed);
  // Save and Revert follow at once, so that their shortcuts work before any
  // menu has been opened again.
  if (IsFront()) on_actionFileMenuAboutToShow();
}

void TCrystalWindow::changeEvent(QEvent* event) {
  // Every title of a crystal window carries the placeholder of the modified mark.
  if (event->type() == QEvent::WindowTitleChange) {
    // Setting the title here raises a second title change. "Si" becomes "Si[*]", and the nested
    // call finds the placeholder and goes on to ShowModifiedState, so it does not repeat.
    const QString title = QMainWindow::windowTitle();
    if (!title.isEmpty() && !title.contains(QLatin1String("[*]"))) setWindowTitle(title + QLatin1String("[*]"));
    else ShowModifiedState();
  }
  TWindow::changeEvent(event);
}

void TCrystalWindow::DoUpdate() { update(); }

// ---- captures

QImage TCrystalWindow::qImage() {
  ZoneAxisHidden hidden(crystal);
  if (renderer == kOpenGLRenderer) return openGLWidget ? openGLWidget->grabFramebuffer() : QImage();
  if (!crystalArea) return QImage();
  const int w = EvenDown(crystalArea->width()), h = EvenDown(crystalArea->height());
  // Painting happens in the premultiplied format, on a transparent ground; the result is converted
  // at the end so that callers get plain ARGB values.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (crystal)
    crystal->SetRect(0, 0, static_cast<short>(crystalArea->width() - 1), static_cast<short>(crystalArea->height() - 1));
  {
    // The inner block ends the painter before the image is converted. Save and restore keep pen or
    // transform changes made by the crystal's drawing away from DrawObjects.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::black);
    painter.save();
    if (crystal) crystal->Draw(painter);
    painter.restore();
    DrawObjects(painter);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The caller owns the returned pixmap. It is filled first because a new pixmap has undefined
// content, which would show through transparent parts of the capture.
QPixmap* TCrystalWindow::getPixmap() {
  const QImage image = qImage();
  auto* pixmap = new QPixmap(image.size());
  pixmap->fill(Qt::transparent);
  QPainter painter(pixmap);
  painter.drawImage(0, 0, image);
  return pixmap;
}

QByteArray TCrystalWindow::getPixels() {
  // A deep copy: the capture image is gone when the call returns.
  const QImage image = qImage().convertToFormat(QImage::Format_ARGB32);
  // A row takes four bytes per pixel without padding, so a 750 x 620 capture gives 1,860,000
  // bytes. The array carries no width or height, and on a little-endian machine each pixel lies in
  // memory as B, G, R, A.
  return QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
}

// ---- conversions

FPoint3D TCrystalWindow::objectToWindowPosition(FPoint3D p) {
  return openGLWidget ? openGLWidget->objectToWindowPosition(p) : p;
}

FPoint TCrystalWindow::convertAngstromToScreenPixelPosition(FPoint& a) {
  // Without an OpenGL view the point comes back unconverted; with one it is taken to lie in the
  // plane z = 0.
  if (!openGLWidget) return a;
  const FPoint3D w = openGLWidget->objectToWindowPosition(FPoint3D(a.x, a.y, 0));
  return FPoint(w.x, w.y);
}

// Chosen for a non-const point; a const one takes the overload below, which ignores viewOrigin.
// Screen y grows downwards, hence the reversed difference. In a window 800 wide at scale 20, x =
// 500 gives viewOrigin.x + 100 / 20, 5 units right of the origin. A zero scale would divide by
// zero, so the pixel values are returned instead.
FPoint TCrystalWindow::convertPointToAngstrom(QPoint& p) {
  if (!crystal || crystal->scale == 0) return FPoint(p.x(), p.y());
  const double s = crystal->scale;
  return FPoint(crystal->viewOrigin.x + (p.x() - width() / 2.0) / s,
                crystal->viewOrigin.y + (height() / 2.0 - p.y()) / s);
}

FPoint TCrystalWindow::convertPointToAngstrom(const QPoint& p) {
  // The OpenGL picture is centred on the view: model units per pixel from the view.
  const QWidget* view = centralWidget();
  const double w = view ? view->width() : width(), h = view ? view->height() : height();
  // The OpenGL view supplies its own factor; otherwise it is the inverse of the crystal's scale,
  // or 1 without a usable scale. In a view 400 wide with 0.05 per pixel, x = 300 gives 100 * 0.05
  // = 5.
  const double perPixel = openGLWidget ? openGLWidget->angstromPerPixel() : (crystal && crystal->scale ? 1.0 / crystal->scale : 1.0);
  return FPoint((p.x() - w / 2.0) * perPixel, (h / 2.0 - p.y()) * perPixel);
}

// Gives two results: p is overwritten with the position for the current renderer, and the return
// value is the point after the 3 x 3 part of the matrix alone, without scale or shift. Callers
// that still need the original point must copy it first. Without a crystal p stays as it is.
FPoint3D TCrystalWindow::ObjectToScreen(FPoint3D& p) {
  if (!crystal) return p;
  const TMatrix& M = crystal->abcToXYZMatrix;
  const float px = static_cast<float>(p.x), py = static_cast<float>(p.y), pz = static_cast<float>(p.z);
  float r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(M(i, 0)) * px + static_cast<float>(M(i, 1)) * py + static_cast<float>(M(i, 2)) * pz;
  const FPoint3D rotated(r[0], r[1], r[2]);
  if (renderer == kOpenGLRenderer) {
    // t is half the transformed diagonal of the block of na x nb x nc cells, so subtracting it
    // puts the block's middle on the rotation centre. For 2 x 2 x 2 cells the point (1, 1, 1)
    // gives r equal to t, and p becomes (cx, cy, 0).
    const float n[3] = {float(crystal->na), float(crystal->nb), float(crystal->nc)};
    float t[3];
    for (int i = 0; i < 3; ++i)
      t[i] = 0.5f * (static_cast<float>(M(i, 0)) * n[0] + static_cast<float>(M(i, 1)) * n[1] +
                     static_cast<float>(M(i, 2)) * n[2]);
    const float cx = static_cast<float>(crystal->rotationCenter[0]), cy = static_cast<float>(crystal->rotationCenter[1]);
    p = FPoint3D(r[0] + cx - t[0], r[1] + cy - t[1], r[2] - t[2]);
  } else {
    // Here the matrix's fourth column holds a shift that is added after scaling, and y is
    // subtracted from the window height because screen y runs downwards.
    const float s = crystal->scale, H = static_cast<float>(height());
    p = FPoint3D(s * r[0] + static_cast<float>(M(0, 3)), H - (s * r[1] + static_cast<float>(M(1, 3))),
                 s * r[2] + static_cast<float>(M(2, 3)));
  }
  return rotated;
}

// ---- TCrystalGLViewHost

void TCrystalWindow::addOverlayLabel(const TOverlayLabel& label) {
  if (openGLWidget) openGLWidget->addOverlayLabel(label);
}

// ---- atom clipboard

void TCrystalWindow::addAtomToClipboard(TAtom* atom) {
  if (!atom) return;
  auto* copy = new TAtom(atom);
  // The copy is reset to draw normally and fully visible, whatever state the original was in. A
  // negative occupancy loses its sign, so -0.5 is stored as 0.5.
  copy->drawingState = kDrawNormal;
  copy->visibility = 1.0f;
  if (copy->occupancy < 0) copy->occupancy = -copy->occupancy;
  atomClipboard.append(copy);
}

void TCrystalWindow::clearAtomClipboard() {
  qDeleteAll(atomClipboard);
  atomClipboard.clear();
}

QList<TAtom*>* TCrystalWindow::getAtomsFromClipboard() {
  // Callers must expect null for an empty clipboard. Otherwise they own both the list and the
  // atoms in it; these are fresh copies, so the clipboard can be pasted repeatedly.
  if (atomClipboard.isEmpty()) return nullptr;
  auto* list = new QList<TAtom*>;
  for (TAtom* atom : atomClipboard) list->append(new TAtom(atom));
  return list;
}

void TCrystalWindow::printAtomClipboard() {
  OpenLogWindow();
  if (atomClipboard.isEmpty()) {
    Report("Clipboard is empty\n");
    return;
  }
  Report("\nContent of Clipboard:\n");
  char line[256];
  for (TAtom* atom : atomClipboard) {
    // Output is cut to fit the buffer, and a null symbol prints as empty text.
    std::snprintf(line, sizeof line, "Atom %s at %.4f, %.4f, %.4f\n", atom->symbol ? atom->symbol : "", atom->x, atom->y,
                  atom->z);
    Report(line);
  }
}

// ---- lights: the window keeps its copy; the OpenGL view, when shown, its own

void TCrystalWindow::StepWindowLight(float* values, int first, int count, double step) {
  // Changes the elements from first up to, but not including, first + count. The light moves use
  // one element, 0 for x or 1 for y; the colour steps use elements 0 to 2 and leave the fourth
  // alone.
  for (int i = first; i < first + count; ++i) values[i] = static_cast<float>(static_cast<double>(values[i]) + step);
}

void TCrystalWindow::MoveLightSourceRight() {
  // The window's copy is stepped under either renderer, so a move made with the QPainter view
  // still shows once an OpenGL view is created. An existing OpenGL view is then asked to step its
  // own values; the other light steps follow the same pattern.
  StepWindowLight(lightPosition, 0, 1, 0.1);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->MoveLightSourceRight();
}

void TCrystalWindow::MoveLightSourceLeft() {
  StepWindowLight(lightPosition, 0, 1, -0.1);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->MoveLightSourceLeft();
}

void TCrystalWindow::MoveLightSourceUp() {
  StepWindowLight(lightPosition, 1, 1, 0.1);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->MoveLightSourceUp();
}

void TCrystalWindow::MoveLightSourceDown() {
  StepWindowLight(lightPosition, 1, 1, -0.1);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->MoveLightSourceDown();
}

void TCrystalWindow::IncreaseAmbientLight() {
  StepWindowLight(ambientLight, 0, 3, 0.05);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->IncreaseAmbientLight();
}

void TCrystalWindow::DecreaseAmbientLight() {
  StepWindowLight(ambientLight, 0, 3, -0.05);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->DecreaseAmbientLight();
}

void TCrystalWindow::IncreaseSpecularLight() {
  StepWindowLight(specularLight, 0, 3, 0.05);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->IncreaseSpecularLight();
}

void TCrystalWindow::DecreaseSpecularLight() {
  StepWindowLight(specularLight, 0, 3, -0.05);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->DecreaseSpecularLight();
}

void TCrystalWindow::ResetAmbientAndSpecularLight() {
  // Sets the three colour components of both lights and keeps the fourth.
  for (int i = 0; i < 3; ++i) ambientLight[i] = specularLight[i] = 0.8f;
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->ResetAmbientAndSpecularLight();
}

void TCrystalWindow::ResetLightSource() {
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->ResetLightSource();
}
