/*
 * Supplies the behaviour that document windows share: registration, the front-window rule, a
 * display list of objects, mouse and key input, printing, screen pictures and closing. The
 * constructor enters a window in two lists and makes it front; activation or a mouse press later
 * moves gFrontWindow, and the destructor removes the window and has a successor chosen. Many
 * commands return at once unless they run on the front window. Input is offered to objects of the
 * display list before the window's own handling. Closing ends in closeEvent, where modifiers,
 * closeApproved and AttemptClose decide.
 */
#include "app/TWindow.h"
#include "app/WindowPictureName.h"

#include "app/ImageMenu.h"
#include "app/WindowShellHooks.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QWheelEvent>
#include <cmath>

#include "app/Printing.h"
#include "app/TClipboard.h"
#include "app/TDisplayObjectList.h"
#include "app/RecentFiles.h"
#include "app/TLogWindow.h"
#include "app/TToolWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TWindowList.h"
#include "app/UnavailableCommands.h"
#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "core/KeyState.h"
#include "core/Numerics.h"
#include "core/TObject.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"

// May be null: before the first window, and between the end of the front window and the choice of
// the next one.
TWindow* gFrontWindow = nullptr;
// Constructed before the object clipboard, which lives in a later file of the
// same library; neither depends on the other's construction.
QList<TWindow*> qWindowList;
TWindowList gQuarvelDocuments;

namespace {
void MarkInWindowsMenu(TWindow* w) { SetWindowsMenu(w); }

// The window that Command-W closes itself: the Shift of that key chose the
// windows of its kind, not every document.
TWindow* gClosingByKey = nullptr;

// While one window asks the others to close, each answers by its own rule:
// the Shift still held is not theirs.
bool gAskingOthers = false;

// After the front window has gone, the active window or the newest open one
// takes its place, so that the menus keep acting on a window.
void ChooseNextFrontWindow() {
  if (gFrontWindow || gIsQuitting) return;
  TWindow* next = qobject_cast<TWindow*>(QApplication::activeWindow());
  if (next && !qWindowList.contains(next)) next = nullptr;
  // The first pass skips the log window and the second accepts it, so the log comes to the front
  // only when no other window is visible. Windows are appended as they are created, so counting
  // down finds the newest first.
  for (int pass = 0; pass < 2 && !next; ++pass)
    for (int i = int(qWindowList.size()) - 1; i >= 0 && !next; --i) {
      TWindow* w = qWindowList[i];
      if (w && w->isVisible() && (pass == 1 || w != static_cast<TWindow*>(gLogWindow))) next = w;
    }
  if (next) MakeFrontWindow(next);
}
}  // namespace

// Each axis wraps on its own, so x can jump back to its restart value while y still steps on.
QPoint NextCascadePosition(QPoint p) {
  const int x = p.x() >= kCascadeWrapX ? kCascadeRestartX : p.x() + kCascadeStep;
  const int y = p.y() >= kCascadeWrapY ? kCascadeRestartY : p.y() + kCascadeStep;
  return QPoint(x, y);
}

// Option turns each factor into its inverse: 1.1 against 1/1.1, and with Shift 2 against 0.5. A
// click with Option therefore takes back one without it.
double ZoomToolFactor(bool option, bool shift) {
  if (option && shift) return 0.5;
  if (option) return 1.0 / 1.1;
  if (shift) return 2.0;
  return 1.1;
}

// A usual wheel notch of 120 gives the square root of 1.2, about 1.095, and two notches give 1.2.
// The opposite turn gives the inverse, and 0 gives exactly 1.
double WheelZoomFactor(int angleDelta) { return std::pow(1.2, angleDelta / 240.0); }

// Centres the window on the page at the largest scale that fits both ways. The steps act on a
// point in reverse order: shift the window's centre to the origin, scale, then move to the page
// centre. A 300 by 200 window on a 600 by 800 page gets the smaller of 2 and 4, so its centre
// (150, 100) lands 300 right of and 400 below the paper's origin. An empty window gives the
// identity and avoids a division by zero.
QTransform WindowPrintTransform(const QRectF& page, const QRectF& paper, QSize window) {
  QTransform t;
  if (window.width() <= 0 || window.height() <= 0) return t;
  t.translate(paper.x() + page.width() * 0.5, paper.y() + page.height() * 0.5);
  const double s = std::min(page.width() / window.width(), page.height() / window.height());
  t.scale(s, s);
  t.translate(-(window.width() / 2), -(window.height() / 2));
  return t;
}

void MakeFrontWindow(TWindow* w) {
  // Set first, because SetMenuItems does nothing for a window that is not the front one. Null only
  // clears the pointer.
  gFrontWindow = w;
  if (!w) return;
  w->SetToolButtons();
  MarkInWindowsMenu(w);
  w->SetMenuItems();
}

// ---- construction and destruction

TWindow::TWindow(TCommander* commander) : QMainWindow(nullptr), TListener(commander) {
  setUnifiedTitleAndToolBarOnMac(true);
  setFocusPolicy(Qt::ClickFocus);
  setWindowPosition();
  setGeometry(QRect(gWindowPosition, QSize(kWindowWidth, kWindowHeight)));
  // The step is taken after the position has been used, so it applies to the next window.
  gWindowPosition = NextCascadePosition(gWindowPosition);
  gQuarvelDocuments.AddEntry(this);
  qWindowList.append(this);
  // An accepted close deletes the window, so windows have to be created with new, and a pointer to
  // one must not be kept past its close without a check.
  setAttribute(Qt::WA_DeleteOnClose, true);
  setAttribute(Qt::WA_QuitOnClose, false);
  connect(this, &TWindow::backgroundModeChanged, this, &TWindow::handleBackgroundChanged);
  // The base version is named because a virtual call made during construction cannot reach a
  // derived class.
  TWindow::SetToolButtons();
  setFocus();
  // Set directly, without the menu refresh of MakeFrontWindow, which follows when the window is
  // activated.
  gFrontWindow = this;
}

// Reports no modifiers when the keys held belong to another decision: the key that closes this
// window, or a round in which other windows are asked.
Qt::KeyboardModifiers TWindow::CloseModifiers() const {
  return gClosingByKey == this || gAskingOthers ? Qt::NoModifier : ModifiersNow();
}

// Stops at the first window that refuses; those closed before it stay closed. The former flag is
// restored at the end, so a round started inside another one does not end the outer round's rule
// early.
bool TWindow::CloseEachByItsOwnRule(const QList<QPointer<QWidget>>& windows) {
  const bool outer = gAskingOthers;
  gAskingOthers = true;
  bool all = true;
  // A window may be deleted while another one is asked: each is checked again.
  for (const QPointer<QWidget>& w : windows) {
    if (w && !w->close()) {
      all = false;
      break;
    }
  }
  gAskingOthers = outer;
  return all;
}

TWindow::~TWindow() {
  // The display list goes first, and selectedObject is cleared with it because it may point at one
  // of the list's objects.
  delete displayList;
  displayList = nullptr;
  selectedObject = nullptr;
  gQuarvelDocuments.DeleteEntry(this);
  if (windowsMenuAction) RemoveWindowFromWindowsMenu(this);
  qWindowList.removeOne(this);
  if (gFrontWindow == this) {
    gFrontWindow = nullptr;
    // Chosen once this window is wholly gone; never while quitting.
    if (!gIsQuitting && QCoreApplication::instance()) QTimer::singleShot(0, QCoreApplication::instance(), ChooseNextFrontWindow);
  }
  if (gClosingByKey == this) gClosingByKey = nullptr;
}

// Answers only for windows of kind CryW; otherwise the array is left as it was. It must have room
// for three values.
bool TWindow::GetShadingLight(float light[3]) {
  if (kind != FourCC("CryW")) return false;
  for (int i = 0; i < 3; ++i) light[i] = kDefaultCrystalLight[i];
  return true;
}

void TWindow::WriteInfo(const char* text) {
  QString line = text ? QString::fromUtf8(text) : QString();
  line += QLatin1Char('\n');
  Report(line);
}

// Deletes the window at once, without a close event, so AttemptClose is not asked. The caller must
// not use the window afterwards.
void TWindow::CloseWindow() { delete this; }

void TWindow::SetToolButtons() { EnableAllTools(); }

void TWindow::GetObjectSize(float* w, float* h) {
  if (w) *w = float(width());
  if (h) *h = float(height());
}

void TWindow::ResetPanAndZoom() {
  panX = panY = 0.0;
  magnification = 1.0;
  update();
}

void TWindow::activateWindow() { QWidget::activateWindow(); }

// A repaint only: activating here would let a background window (an animation
// repaints every tick) take the keyboard from the window the user works in.
void TWindow::update() { QWidget::update(); }

void TWindow::bringToFront() {
  activateWindow();
  raise();
}

void TWindow::exit() {
  if (gTheApp) gTheApp->quitApplication();
}

// ---- recent files

bool TWindow::loadFile(QString path) {
  return !path.isEmpty() && gTheApp && gTheApp->loadWindowFile(path);
}

void TWindow::setCurrentFile(const QString& path) {
  SetCurrentFile(path);
  // Every window is offered the refresh; only the front one carries it out.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<TWindow*>(top)) w->updateRecentFileActions();
}

void TWindow::updateRecentFileActions() {
  if (gFrontWindow != this) return;
  if (gTheApp) gTheApp->updateRecentFileActions();
}

QString TWindow::strippedName(const QString& path) { return StrippedName(path); }

void TWindow::openRecentFile() {
  // sender() is set only while a signal is being delivered, so a direct call does nothing. The
  // path travels in the action's data.
  if (auto* action = qobject_cast<QAction*>(sender())) loadFile(action->data().toString());
}

// ---- the display list

void TWindow::AddObject(TObject* obj) {
  if (!obj) return;
  // The list is made with the first object, which is why the other methods accept a null
  // displayList.
  if (!displayList) displayList = new TDisplayObjectList;
  displayList->AddObject(obj);
  obj->SetWindow(this);
  // selectedObject is the object that receives drags and keys. It is separate from the object's
  // own selected mark, which AddObject does not set.
  selectedObject = obj;
}

void TWindow::SelectAllObjects() {
  if (!displayList) return;
  for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next) {
    e->object->Select(true);
    selectedObject = e->object;
  }
  update();
}

void TWindow::DeselectAllObjects() {
  if (!displayList) return;
  displayList->DeselectAllObjects();
  selectedObject = nullptr;
  update();
}

void TWindow::DeleteSelectedObjects() {
  if (!displayList) return;
  // Collected first and removed afterwards, because removing an entry while walking the list would
  // break the walk.
  QList<TObject*> doomed;
  for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next)
    if (e->object && e->object->IsSelected()) doomed.append(e->object);
  for (TObject* obj : doomed) displayList->RemoveObject(obj);
  selectedObject = nullptr;
  update();
}

void TWindow::ShiftSelectedObjects(short dx, short dy) {
  if ((dx == 0 && dy == 0) || !displayList) return;
  for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next)
    if (e->object->IsSelected()) e->object->Shift(dx, dy);
  update();
}

void TWindow::SelectObjectsInRect(TRect& r) {
  // Objects outside the rectangle keep their selected mark; only selectedObject starts over and
  // ends as the last object found, or null.
  selectedObject = nullptr;
  if (displayList) {
    for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next) {
      if (e->object->InRect(r)) {
        e->object->Select(true);
        selectedObject = e->object;
      }
    }
  }
  update();
}

bool TWindow::IsAnyObjectSelected() {
  if (!displayList) return false;
  // More than a query: it also points selectedObject at the list's selected object, or at null.
  selectedObject = displayList->GetSelectedObject();
  return selectedObject != nullptr;
}

void TWindow::DrawObjects(QPainter& p) {
  if (!displayList) return;
  // Draws from the last entry to the head, so the head of the list appears on top.
  for (TDisplayObjectEntry* e = displayList->GetLastEntry(); e; e = e->previous) e->object->Draw(p);
}

void TWindow::ClickSelect() {
  if (gFrontWindow == this) return;
  raise();
  gFrontWindow = this;
  MarkInWindowsMenu(this);
}

void TWindow::SetMenuItems() {
  if (gFrontWindow != this) return;
  on_actionFileMenuAboutToShow();
  on_actionEditMenuAboutToShow();
  on_actionViewMenuAboutToShow();
  on_actionCommandsMenuAboutToShow();
  on_actionDisplayOptionMenuAboutToShow();
  on_actionDisplayStyleMenuAboutToShow();
  on_actionWindowColorMenuAboutToShow();
  on_actionInterfaceOptionsMenuAboutToShow();
  on_actionWindowsMenuAboutToShow();
  on_actionCreateDiffractionPatternMenuAboutToShow();
  RefreshImageMenu(this);
}

// ---- commands with a base behaviour

void TWindow::doCommandSelectAll() { SelectAllObjects(); }

void TWindow::doCommandClose() {
  if (gFrontWindow != this) return;
  if (!AttemptClose()) return;
  // The question was answered here: the close rule must not ask it again.
  closeApproved = true;
  close();
  // Qt deletes a closed window only later, from the event loop, so the object still exists here.
  // After a refused close the reset makes the next attempt ask again.
  closeApproved = false;
}

void TWindow::doCommandPrint() {
  if (gFrontWindow != this) return;
  TPrintJob job;
  job.parent = this;
  job.paint = [this](QPagedPaintDevice* printer) { PaintWindowOnPages(this, printer); };
  PrintWithDialog(job);
}

// Only the printer's page (QPagedPaintDevice) is used: nothing of Qt Print Support is called.
void TWindow::RenderToPrinter(QPrinter* printer) { PaintWindowOnPages(this, printer); }

void PaintWindowOnPages(QWidget* window, QPagedPaintDevice* printer) {
  if (!window || !printer) return;
  QPainter painter(printer);
  // The painter stays inactive when the printer cannot be started; nothing is drawn then.
  if (!painter.isActive()) return;
  const QRectF page = PrintablePageRect(*printer);
  const QRectF paper = PaperRect(*printer);
  // The whole window is fitted on one page, and no further page is begun.
  painter.setTransform(WindowPrintTransform(page, paper, window->size()));
  window->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.end();
}

bool SaveScreenPicture(const QString& proposed, const std::function<QPixmap()>& render) {
  QString filter;
  TFileDialogRequest request;
  request.caption = QObject::tr("Save Screen As");
  request.directory = proposed;
  request.filter = QObject::tr("TIFF Image (*.tif);;PNG Image (*.png);;JPEG Image (*.jpg)");
  // Receives the filter chosen in the dialog. That filter, not a typed suffix, decides the format;
  // a suffix is added only to a bare name, so "view" with the PNG filter becomes "view.png".
  request.selectedFilter = &filter;
  QString path = GetSaveFileName(request);
  if (path.isEmpty()) return false;
  const bool bare = QFileInfo(path).suffix().isEmpty();
  const char* format = nullptr;
  if (filter.contains(QLatin1String("PNG"))) {
    format = "PNG";
    if (bare) path += QLatin1String(".png");
  } else if (filter.contains(QLatin1String("TIFF"))) {
    format = "TIFF";
    if (bare) path += QLatin1String(".tif");
  } else if (filter.contains(QLatin1String("JPEG"))) {
    format = "JPG";
    if (bare) path += QLatin1String(".jpg");
  }
  // Rendered only after a name was given, so a cancelled dialog costs no drawing.
  const QPixmap picture = render();
  QFile file(path);
  // The format is tested first, so with an unknown filter the file is never opened and an existing
  // one keeps its contents.
  if (!format || !file.open(QIODevice::WriteOnly)) return false;
  return picture.save(&file, format);
}

// The picture of a window is offered under the name of what it shows: without
// the window's tag ("A7 : emd-frame3" -> "emd-frame3") and without the
// characters a file name cannot hold or that would lead into another folder.
QString PictureNameOfWindowTitle(const QString& title) {
  static const QRegularExpression tag(QStringLiteral("^A\\d+ : "));
  QString name = title;
  // Must come before the colons are replaced, since the pattern looks for the colon of the tag.
  // "A7 : a/b" becomes "a/b" here and "a_b" after the next step.
  name.remove(tag);
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  name.replace(QLatin1Char(':'), QLatin1Char('_'));
  // The loop that follows has to repeat, because one pass can leave a new pair: "..." becomes ".."
  // and only then ".".
  name.remove(QChar(0));
  while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("."));
  name = name.trimmed();
  return name.isEmpty() ? QStringLiteral("untitled") : name;
}

void TWindow::doCommandSaveScreen() {
  if (gFrontWindow != this) return;
  SaveScreenPicture(QDir::homePath() + QLatin1Char('/') + PictureNameOfWindowTitle(windowTitle()), [this] {
    // Clearing the lowest bit rounds down to even sizes, so 601 by 400 becomes 600 by 400.
    QPixmap pixmap(width() & ~1, height() & ~1);
    pixmap.fill(Qt::transparent);
    render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return pixmap;
  });
}

// A crystal on the object clipboard opens as a new crystal window wherever it
// is pasted; the other kinds need windows of their own.
void TWindow::doCommandPaste() {
  if (gFrontWindow != this || !gClipBoard) return;
  TObject* clip = gClipBoard->ClipObject();
  if (!clip) return;
  if (clip->GetObjectType() == FourCC("crys")) {
    auto* copy = new TCrystal(static_cast<TCrystal*>(clip));
    // The clipboard keeps its own crystal. If no window takes the copy, it still belongs to this
    // method and is freed here.
    if (!DisplayCrystal(copy)) delete copy;
    return;
  }
  PutMessage(QStringLiteral("This window cannot paste what the clipboard holds."));
}

void TWindow::doCommandNewInterface() {
  if (gFrontWindow != this) return;
  if (WindowShellHooks().newInterface) WindowShellHooks().newInterface(this);
  else SayUnavailable("actionNew_Interface");
}

// ---- docks

void TWindow::ToggleDock(QDockWidget* dock) {
  if (gFrontWindow != this || !dock) return;
  // isHidden asks whether the dock itself was hidden. A dock in a window that is not on screen
  // does not count as hidden, though it is not visible either.
  dock->setVisible(dock->isHidden());
  update();
}

void TWindow::toggleLeftDockVisibillity() { ToggleDock(leftDock); }
void TWindow::toggleBottomDockVisibillity() { ToggleDock(bottomDock); }
void TWindow::toggleTopDockVisibillity() { ToggleDock(topDock); }
void TWindow::toggleRightDockVisibillity() { ToggleDock(rightDock); }

// ---- events

bool TWindow::MousePoint(const QPointF& position, QPoint& p) const {
  // The point is filled in even when it lies outside, which mouseMoveEvent relies on: it ignores
  // the result so that a drag can go on past the edge. The far edges count as inside.
  p = QPoint(inear(position.x()), inear(position.y()));
  return p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
}

void TWindow::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (gFrontWindow != this) {
    raise();
    gFrontWindow = this;
    MarkInWindowsMenu(this);
  }
  QPoint p;
  if (!MousePoint(event->position(), p)) return;
  lastMousePoint = currentMousePoint = p;
  if (event->button() != Qt::LeftButton) return;
  leftButtonDown = true;
  copiedDuringDrag = false;
  const int tool = GetCurrentTool();
  TObject* hit = displayList ? displayList->GetListObject(p) : nullptr;
  // The object under the mouse is offered the press first. Only if there is none, or it declines,
  // does the window's own tool act.
  if (!hit || !hit->mousePressEvent(event, tool)) {
    switch (tool) {
      case kPointerTool:
        if (!currentSelection) return;
        if (currentSelection->IsSelected()) {
          // A press outside a selected selection drops it; a press inside an unselected one
          // selects it, unless SelectionContainsPoint already claims the point.
          if (!currentSelection->InObject(p)) currentSelection->Select(false);
        } else if (currentSelection->InObject(p) && !SelectionContainsPoint(p)) {
          currentSelection->Select(true);
        }
        break;
      case kZoomTool: {
        const Qt::KeyboardModifiers m = event->modifiers();
        magnification *= ZoomToolFactor(m & Qt::AltModifier, m & Qt::ShiftModifier);
        break;
      }
      default:
        return;
    }
  }
  update();
}

void TWindow::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const Qt::KeyboardModifiers m = event->modifiers();
  shiftDown = m & Qt::ShiftModifier;
  optionDown = m & Qt::AltModifier;
  // On macOS Qt reports the Control key as Meta and the Command key as Control, so controlDown
  // follows the real Control key there.
  controlDown = m & Qt::MetaModifier;
  QPoint p;
  MousePoint(event->position(), p);
  currentMousePoint = p;
  const int dx = p.x() - lastMousePoint.x();
  const int dy = p.y() - lastMousePoint.y();
  switch (GetCurrentTool()) {
    case kPointerTool:
      if (selectedObject) {
        // Option-drag leaves one copy behind where the drag started, not one per move.
        if (optionDown && !copiedDuringDrag) {
          // AddObject makes the copy the selectedObject, so the drag carries the copy on and the
          // original stays in place. The flag is set even if no copy was made, so it is tried once
          // per drag.
          if (TObject* copy = selectedObject->Copy()) {
            selectedObject->Select(false);
            copy->Select(true);
            AddObject(copy);
          }
          copiedDuringDrag = true;
        }
        selectedObject->mouseMoveEvent(event, 0);
        update();
      } else if (currentSelection && currentSelection->IsSelected()) {
        currentSelection->mouseMoveEvent(event, 0);
        update();
      }
      break;
    case kZoomTool:
      if (TObject* rect = displayList ? displayList->GetObjectOfType(FourCC("tsel"), 0) : nullptr) {
        rect->mouseMoveEvent(event, 0);
        update();
      }
      break;
    case kRotateTool:
      // Screen y grows downwards, so dy is negated: a move from y 100 up to 90 passes 10 to Shift
      // or Rotate.
      if (selectedObject) {
        if (optionDown)
          selectedObject->Shift(short(dx), short(-dy));
        else
          selectedObject->Rotate(short(dx), short(-dy), shiftDown);
        update();
      }
      break;
    default:
      break;
  }
  // Makes the next event's dx and dy count from here rather than from the start of the drag.
  lastMousePoint = currentMousePoint;
}

void TWindow::mouseReleaseEvent(QMouseEvent* event) {
  leftButtonDown = rightButtonDown = false;
  copiedDuringDrag = false;
  if (selectedObject) selectedObject->mouseReleaseEvent(event, 0);
}

void TWindow::mouseDoubleClickEvent(QMouseEvent*) {
  doubleClicked = true;
  if (GetCurrentTool() == kZoomTool) {
    ResetPanAndZoom();
    update();
  }
}

void TWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (selectedObject) selectedObject->contextMenuEvent(event);
}

void TWindow::wheelEvent(QWheelEvent* event) {
  QWidget::wheelEvent(event);
  // The base handler ignores the event, which would pass it on to a parent; accepting it
  // afterwards ends it here.
  event->accept();
  const double factor = WheelZoomFactor(event->angleDelta().y());
  // Drops changes under one per cent: a delta of 12 gives about 1.009 and is ignored, while 15
  // gives about 1.011 and counts.
  if (std::fabs(1.0 - factor) < 0.01) return;
  magnification *= factor;
  if (displayList)
    if (TObject* obj = displayList->GetSelectedObject()) obj->ChangeMagnification(factor);
  update();
}

void TWindow::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  shiftDown = m & Qt::ShiftModifier;
  optionDown = m & Qt::AltModifier;
  controlDown = m & Qt::MetaModifier;
  // The selected object may use up the key, and then none of the window's own keys below apply.
  if (selectedObject && selectedObject->keyPressEvent(event)) {
    update();
    return;
  }
  const int key = event->key();
  switch (key) {
    case Qt::Key_W:
      if (!(m & Qt::ControlModifier)) return;
      if (shiftDown) {
        // Works on a copy, because closing windows can change qWindowList. Each window is looked
        // up in the live list before it is closed, but its kind is read first.
        const QList<TWindow*> all = qWindowList;
        const bool outer = gAskingOthers;
        gAskingOthers = true;
        for (TWindow* w : all)
          if (w != this && w->kind == kind && qWindowList.contains(w)) w->close();
        gAskingOthers = outer;
      }
      // Shift here chose the windows of this kind; the close rule must not
      // read it as "close every document window".
      shiftDown = false;
      gClosingByKey = this;
      // closeEvent normally clears the mark itself; this covers a refused close that left it set,
      // so that it cannot hide the modifiers of a later close.
      if (!close() && gClosingByKey == this) gClosingByKey = nullptr;
      return;
    case Qt::Key_X:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      // Selected objects of the display list go first; currentSelection is deleted only when there
      // are none. X needs no modifier here.
      if (displayList && displayList->GetSelectedObject()) {
        selectedObject = displayList->GetSelectedObject();
        DeleteSelectedObjects();
        selectedObject = nullptr;
        update();
        return;
      }
      if (displayList) selectedObject = nullptr;
      if (currentSelection && currentSelection->IsSelected()) {
        delete currentSelection;
        currentSelection = nullptr;
        update();
      }
      return;
    case Qt::Key_Z:
      // Undo has nothing to take back in the base window; it only repaints.
      if ((m & Qt::ControlModifier) && displayList && displayList->count > 0) update();
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      // One key press moves by a single unit, and up is negative y: Key_Up gives (0, -1).
      const short dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
      const short dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
      if (displayList && displayList->GetSelectedObject()) {
        selectedObject = displayList->GetSelectedObject();
        ShiftSelectedObjects(dx, dy);
        return;
      }
      if (displayList) selectedObject = nullptr;
      if (currentSelection && currentSelection->IsSelected()) {
        currentSelection->Shift(dx, dy);
        update();
      }
      return;
    }
    case Qt::Key_Shift:
      shiftDown = true;
      return;
    case Qt::Key_Meta:
      controlDown = true;
      return;
    case Qt::Key_Alt:
      optionDown = true;
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TWindow::keyReleaseEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  shiftDown = m & Qt::ShiftModifier;
  optionDown = m & Qt::AltModifier;
  controlDown = m & Qt::MetaModifier;
  // Cleared by the key itself, so the flag does not depend on whether the event's modifiers still
  // count the key being released.
  switch (event->key()) {
    case Qt::Key_Shift: shiftDown = false; break;
    case Qt::Key_Meta: controlDown = false; break;
    case Qt::Key_Alt: optionDown = false; break;
    default: break;
  }
  QWidget::keyReleaseEvent(event);
}

// Follows Shift and Alt while another watched object has the keyboard. It only notes the state and
// leaves the event to its receiver.
bool TWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const bool down = type == QEvent::KeyPress;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Shift) {
      shiftDown = down;
    } else if (key == Qt::Key_Alt) {
      optionDown = down;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Judged by the red component alone, with below 0.5 as dark. The signal is sent only when the
  // mode differs from the stored one, so an unchanged background stays quiet on each repaint.
  const BackgroundMode mode = painter.background().color().redF() < 0.5 ? kDarkBackground : kLightBackground;
  if (mode != backgroundMode) emit backgroundModeChanged(mode);
  DrawObjects(painter);
}

void TWindow::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void TWindow::closeEvent(QCloseEvent* event) {
  // Read before the next line clears gClosingByKey, because CloseModifiers looks at that mark.
  const Qt::KeyboardModifiers m = CloseModifiers();
  if (gClosingByKey == this) gClosingByKey = nullptr;
  // Option closes this window without asking, and it is tested before Shift, so it wins when both
  // are held.
  if (m & Qt::AltModifier) {
    event->accept();
    return;
  }
  if (m & Qt::ShiftModifier) {
    // The others are asked one by one by their own rule; a Cancel on any of
    // them ends the sequence and keeps this window too.
    QList<QPointer<QWidget>> others;
    // The list is only read here, and the closing starts once it has been gathered; closing inside
    // this loop could shift the indexes.
    const int count = int(gQuarvelDocuments.count);
    for (int i = 0; i < count; ++i) {
      QWidget* w = gQuarvelDocuments.GetListObject(i);
      // The log window stays until the program quits.
      if (w && w != this && w != static_cast<QWidget*>(gLogWindow)) others.append(w);
    }
    if (CloseEachByItsOwnRule(others))
      event->accept();
    else
      event->ignore();
    return;
  }
  // closeApproved comes first so that an answer already given in doCommandClose is not asked for
  // again.
  if (closeApproved || AttemptClose())
    event->accept();
  else
    event->ignore();
}

// "[*]" is Qt's placeholder for the modified mark: "notes[*]" is returned as "notes".
QString TWindow::windowTitle() const { return QMainWindow::windowTitle().remove(QLatin1String("[*]")); }

void TWindow::changeEvent(QEvent* event) {
  // The Windows menu names the window as its title does now (after Save As too).
  if (event->type() == QEvent::WindowTitleChange && windowsMenuAction)
    windowsMenuAction->setText(windowTitle().replace(QLatin1Char('&'), QLatin1String("&&")));
  if (event->type() == QEvent::ActivationChange) {
    // Losing activation changes nothing, so gFrontWindow still names the document while the
    // palette or a dialog is active.
    if (isActiveWindow()) MakeFrontWindow(this);
    return;
  }
  // Font, palette and style changes still reach the widget.
  QMainWindow::changeEvent(event);
}
