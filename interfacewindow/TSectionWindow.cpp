/*
 * The common base of the document windows for layered atomic models: it builds the docks and
 * control strip, owns the model, and turns menu commands into calls on the model and the drawing
 * area. A derived constructor creates area, strip and dock, then calls BuildWindow once. The
 * commands, Undo aside, do nothing unless IsFront holds; those that alter the display end with
 * Repaint. Selections live in the area, atoms and display switches in the model, and the window
 * keeps a separate atom clipboard of its own copies.
 */
#include "interfacewindow/TSectionWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSettings>
#include <QTextCursor>
#include <cmath>
#include <cstdio>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TGridInspectorDialog.h"
#include "app/TLogWindow.h"
#include "app/TToolWindow.h"
#include "app/WindowShellHooks.h"
#include "app/WindowsMenu.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/MovieRecorder.h"
#include "core/TGrid.h"
#include "core/TObjectList.h"
#include "core/UserMessages.h"
#include "crystal/RandomizeData.h"
#include "crystal/TCrystalViewHooks.h"
#include "dialogs/TBondsDialog.h"
#include "dialogs/TRandomizeDialog.h"
#include "dialogs/TSiteBrowser.h"
#include "drawing/BackgroundImage.h"
#include "drawing/TAreaSelection.h"
#include "drawing/WindowPictures.h"
#include "image/TImage.h"
#include "diffraction/TRecipLattice.h"
#include "interface/SectionDisplay.h"
#include "interface/SectionXYZ.h"
#include "interface/TInterface.h"
#include "interface/TSectionModel.h"
#include "interfacewindow/SectionRandomize.h"

namespace {

// The caption starts at 156 and is 40 wide, so the info line begins right after it at 196.
constexpr int kInfoLineLeft = 196;
constexpr int kStripTextLimit = 255;

}  // namespace

// The area may still be null here; the derived constructor has to set it before BuildWindow.
TSectionWindow::TSectionWindow(TSectionModel* m, TSectionDrawingAreaBase* a, uint32_t k, TCommander* commander)
    : TWindow(commander), model(m), area(a) {
  kind = k;
}

TSectionWindow::~TSectionWindow() {
  // A recording cut short still finishes its file.
  if (movieRecorder) {
    movieRecorder->stopVideoEncoding();
    movieRecorder.reset();
  }
  // The model's pointer back to the window is cleared first, so that nothing done during its
  // deletion can reach a window already being destroyed.
  if (model) model->window = nullptr;
  delete model;
  model = nullptr;
  // The grid inspector is shared and outlives this window. If it shows this window's grid it must
  // let go now, since the grid disappears with the area.
  if (area && gGridInspectorDialog && area->grid && gGridInspectorDialog->inspectedGrid() == area->grid.get())
    gGridInspectorDialog->setGrid(nullptr);
  clearAtomClipboard();
}

// Requires model, area, controlStrip and controlDock to be set; none of them is checked. Lays out
// the docks, fills the strip and connects the model to the area.
void TSectionWindow::BuildWindow(int stripHeight, bool textMaxWidth) {
  setCentralWidget(area);
  drawingArea = area;
  // Routes the area's resize events through eventFilter, which keeps its sides even.
  area->installEventFilter(this);

  infoDock = new QDockWidget(QStringLiteral("Info:"), this);
  infoText = new QPlainTextEdit;
  QFont font = QApplication::font();
  font.setPointSize(12);
  infoText->setFont(font);
  infoText->setTabStopDistance(40);
  infoText->setMinimumHeight(20);
  if (textMaxWidth) infoText->setMaximumWidth(100);
  infoDock->setWidget(infoText);
  infoDock->setFloating(false);
  infoDock->setFeatures(QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::LeftDockWidgetArea, infoDock);
  setDockOptions(QMainWindow::VerticalTabs);
  leftDock = infoDock;
  // Starts hidden, so WriteInfo writes to the line in the strip until the dock is opened.
  infoDock->hide();

  // Equal minimum and maximum fix the height of the strip.
  controlStrip->setMinimumHeight(stripHeight);
  controlStrip->setMaximumHeight(stripHeight);
  controlDock->setWidget(controlStrip);
  controlDock->setFloating(false);
  controlDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetVerticalTitleBar);
  addDockWidget(Qt::BottomDockWidgetArea, controlDock);
  connect(controlDock, &QDockWidget::dockLocationChanged, this, &TSectionWindow::dockWidgetAreaChanged);
  bottomDock = controlDock;

  layerSelector = new QComboBox(controlStrip);
  layerSelector->setGeometry(0, 0, 140, stripHeight);
  // Filling the selector also changes its current index, so the area hears of that as well as of
  // the user's choice.
  connect(layerSelector, qOverload<int>(&QComboBox::currentIndexChanged), area, &TSectionDrawingAreaBase::selectLayer);
  auto* separator = new QWidget(controlStrip);
  separator->setGeometry(148, 2, 2, 24);
  separator->setFixedWidth(2);
  separator->setStyleSheet(QStringLiteral("background-color: #c0c0c0;"));
  infoCaption = new QLabel(QStringLiteral("Info:"), controlStrip);
  infoCaption->setGeometry(156, 2, 40, 24);
  infoLine = new QLabel(controlStrip);
  PlaceInfoLine();

  // Connects model and view in both directions before the screen positions are worked out; these
  // come last, after rectangle and scale.
  model->SetParentWidget(area);
  model->window = this;
  const int w = area->width(), h = area->height();
  model->SetRect(short(0), short(0), short(w), short(h));
  model->SetScale(float(w), float(h));
  model->SetScreenPositions();

  SetupMenuCallBacks();
  // Comes before setGeometry, which reads gWindowPosition.
  setWindowPosition();
  setGeometry(gWindowPosition.x(), gWindowPosition.y(), 980, 800);
}

void TSectionWindow::PlaceInfoLine() {
  if (!infoLine) return;
  const int right = (bottomDock ? bottomDock->width() : controlStrip->width()) - 3;
  infoLine->setGeometry(kInfoLineLeft, 2, std::max(0, right - kInfoLineLeft), 24);
}

void TSectionWindow::dockWidgetAreaChanged(Qt::DockWidgetArea) { PlaceInfoLine(); }

void TSectionWindow::resizeEvent(QResizeEvent* event) {
  TWindow::resizeEvent(event);
  PlaceInfoLine();
}

bool TSectionWindow::eventFilter(QObject* watched, QEvent* event) {
  if (area && watched == area && event->type() == QEvent::Resize) {
    // Even sides: the movie encoder and the pictures want them.
    const QSize even = EvenPictureSize(area->size());
    // The resize sends another resize event, which finds the sides already even and ends there. An
    // empty size is left alone.
    if (even != area->size() && !even.isEmpty()) area->resize(even);
  }
  // The event is passed on, so the area still handles its own resize.
  return TWindow::eventFilter(watched, event);
}

void TSectionWindow::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  const QPointF at = event->position();
  const QPoint p(int(std::lround(at.x())), int(std::lround(at.y())));
  // A point outside the window leaves the mouse state and the front window as they were.
  if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) return;
  lastMousePoint = currentMousePoint = p;
  gFrontWindow = this;
  if (event->button() == Qt::LeftButton) leftButtonDown = true;
}

// Records a press that landed on the drawing area. The points are in the area's coordinates, not
// the window's, and the modifier keys are kept because later commands look at optionDown.
void TSectionWindow::AreaMousePress(QMouseEvent* event) {
  const QPointF at = event->position();
  lastMousePoint = currentMousePoint = QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
  optionDown = TDrawingArea::OptionHeldForMouse(event->modifiers());
  shiftDown = event->modifiers() & Qt::ShiftModifier;
  if (gFrontWindow != this) MakeFrontWindow(this);
  if (event->button() == Qt::LeftButton) leftButtonDown = true;
}

// ---- layers and info

void TSectionWindow::SetLayers() {
  if (!layerSelector || !model) return;
  // Clearing and adding the first entry both change the current index, so the connected
  // selectLayer runs during the refill and the first entry ends up chosen.
  layerSelector->clear();
  for (const QString& name : model->layerNames) layerSelector->addItem(name);
}

void TSectionWindow::updateLayerSelector(int layer) {
  // The selector has one entry ahead of the layers, so layer 0 is entry 1 and layer -1 is entry 0.
  if (layerSelector) layerSelector->setCurrentIndex(layer + 1);
}

// Takes the position in the selector as it is, without the shift by one in updateLayerSelector.
void TSectionWindow::UpdateLayerSelector(int comboIndex) {
  if (layerSelector) layerSelector->setCurrentIndex(comboIndex);
}

QString TSectionWindow::StripText(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\t'), QStringLiteral("    "));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  // Cut after the tabs were widened, so the limit counts the characters really shown.
  return line.left(kStripTextLimit);
}

// Writes to the info dock if it is open, otherwise to the strip. The text is read as UTF-8, null
// counts as empty, and in the dock a line feed is added only if the text does not end in one.
void TSectionWindow::WriteInfo(const char* text) {
  const QString s = QString::fromUtf8(text ? text : "");
  if (infoDock && !infoDock->isHidden()) {
    QTextCursor cursor = infoText->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(s.endsWith(QLatin1Char('\n')) ? s : s + QLatin1Char('\n'));
    infoText->setTextCursor(cursor);
    infoText->ensureCursorVisible();
    infoText->update();
  } else if (infoLine) {
    infoLine->setText(StripText(s));
  }
}

// Unlike the overload for plain C strings, this one inserts the text in the dock as it is, so the
// caller supplies the line feed.
void TSectionWindow::WriteInfo(const QString& text) {
  if (infoDock && !infoDock->isHidden()) {
    QTextCursor cursor = infoText->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    infoText->setTextCursor(cursor);
    infoText->ensureCursorVisible();
    infoText->update();
  } else if (infoLine) {
    // The detour through Latin-1 means that other characters do not survive in the strip; the dock
    // keeps them.
    infoLine->setText(StripText(QString::fromLatin1(text.left(kStripTextLimit).toLatin1())));
  }
  // Windows other than interface windows also send the text to the log.
  if (!IsInterfaceWindow()) Report(text + QLatin1Char('\n'));
}

// ---- the window's atom clipboard

void TSectionWindow::addAtomToClipboard(TAtom* atom) {
  // The clipboard holds its own copies, so atoms in the model may change or go without affecting
  // it.
  if (atom) atomClipboard.append(new TAtom(*atom));
}

void TSectionWindow::clearAtomClipboard() {
  qDeleteAll(atomClipboard);
  atomClipboard.clear();
}

// Returns null for an empty clipboard, otherwise a new list of new atoms. Both the list and the
// atoms belong to the caller.
QList<TAtom*>* TSectionWindow::getAtomsFromClipboard() {
  if (atomClipboard.isEmpty()) return nullptr;
  auto* list = new QList<TAtom*>;
  for (TAtom* atom : atomClipboard) list->append(new TAtom(*atom));
  return list;
}

void TSectionWindow::printAtomClipboard() {
  // Opened first so the lines reported below have a window to appear in.
  OpenLogWindow();
  if (atomClipboard.isEmpty()) {
    Report("Clipboard is empty\n");
    return;
  }
  Report("\nContent of Clipboard:\n");
  for (TAtom* atom : atomClipboard) {
    char line[256];
    std::snprintf(line, sizeof line, "Atom %s at %.4f, %.4f, %.4f\n", atom->symbol, atom->x, atom->y, atom->z);
    Report(line);
  }
}

QWidget* TSectionWindow::createBondsDialog(TCrystalObject* object) { return new TBondsDialog(object, this); }
QWidget* TSectionWindow::createSiteBrowser(TCrystalObject* object) { return new TSiteBrowser(object, this); }

// ---- view

float TSectionWindow::GetMagnification() {
  // The display's own scale (pixels per Angstrom); nothing else sets one.
  if (!model || !(model->scale > 0)) return 1.0f;
  // A scale of 20 pixels per Angstrom gives 0.05. The test above is written as a negated
  // comparison so that NaN is turned away along with zero and negative values.
  return 1.0f / model->scale;
}

void TSectionWindow::SetToolButtons() {
  EnableAllTools();
  DisableTool(16);
}

bool TSectionWindow::guidesAreShown() const { return area && area->guidesShown; }

void TSectionWindow::showGuides(bool shown) {
  if (IsFront() && area) area->guidesShown = shown;
}

void TSectionWindow::Repaint() {
  if (area) area->update();
}

void TSectionWindow::RepaintFrameOnly() {
  // Updates the area and the window itself; the base call avoids any override of update.
  if (area) area->update();
  QWidget::update();
}

QImage TSectionWindow::qImage() {
  const QSize size = EvenPictureSize(area ? area->size() : QSize());
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // Without an area the size is empty and the image null; it is returned before a painter is
  // opened on it.
  if (image.isNull()) return image;
  // A new QImage holds undefined pixels, so it has to be cleared before drawing.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (model) model->Draw(painter);
  // The painter must be finished before the image it paints on is converted.
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Falls back to the home directory when no directory was stored.
QString TSectionWindow::OpenDirectory() {
  return QSettings().value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
}

QSize TSectionWindow::ScreenPictureSize() const { return area ? area->size() : QSize(); }

TSectionModel* TSectionWindow::CopyModel() const {
  // Gives null without a model, or when the copy is not a section model.
  return model ? dynamic_cast<TSectionModel*>(model->Copy()) : nullptr;
}

void TSectionWindow::DropSelection() {
  if (area && area->current3DSelection) area->Drop3DSelection();
}

// ---- commands: clipboard and documents

void TSectionWindow::doCommandCopy() {
  if (!IsFront() || !model) return;
  // The clipboard gets a copy, so later edits in this window do not reach it.
  gClipBoard->AddObjectToClipBoard(model->Copy());
  AddImageToClipBoard(qImage());
  SetClipBoardIsConverted(false);
  if (QAction* paste = FindSharedAction("actionPaste")) paste->setEnabled(true);
}

// Chooses by the type of the clipboard object: an image becomes the background, a section opens in
// a new window, a diffraction pattern opens in its own window, and the base class handles the
// rest.
void TSectionWindow::doCommandPaste() {
  if (!IsFront() || !gClipBoard) return;
  TObject* clip = gClipBoard->ClipObject();
  if (!clip) return;
  switch (clip->GetObjectType()) {
    case FourCC("imag"): {
      if (!area) return;
      // Works on a copy, which leaves the clipboard's image available for another paste.
      auto* image = new TImage(static_cast<TImage*>(clip), nullptr);
      area->removeBackgroundImage();
      area->setBackgroundImage(image);
      area->imageCentre = PlaceBackgroundImage(*image, area->width(), area->height());
      // The new image is placed by the size of the area, so it no longer counts as fitted to the
      // model.
      area->imageScaledToModel = false;
      Repaint();
      return;
    }
    case FourCC("xsec"):
    case FourCC("infc"): {
      auto* copy = dynamic_cast<TSectionModel*>(clip->Copy());
      // If no window was opened, nobody has taken over the copy and it must be deleted here.
      if (copy && !DisplaySection(copy)) delete copy;
      return;
    }
    case FourCC("diff"):
      // A pattern opens in a diffraction window of its own.
      if (GetDiffractionDialogs()) {
        (new TRecipLattice(static_cast<TRecipLattice*>(clip)))->Display();
        return;
      }
      // Reached when no diffraction dialogs are installed.
      TWindow::doCommandPaste();
      return;
    default:
      TWindow::doCommandPaste();
  }
}

void TSectionWindow::doCommandDuplicate() {
  if (!IsFront()) return;
  TSectionModel* copy = CopyModel();
  if (copy && !DisplaySection(copy)) delete copy;
}

void TSectionWindow::doCommandUndo() {
  // Undo concerns annotations only; with none left it does nothing.
  if (!model || !model->objectList || model->objectList->count == 0) return;
  // The newest annotation is the head of the list; the list deletes what it owns.
  model->objectList->RemoveObject(model->objectList->GetLastObject());
  Repaint();
}

void TSectionWindow::doCommandNewInterface() {
  if (!IsFront()) return;
  // The hook may be unset, in which case the command has no effect.
  if (WindowShellHooks().newInterface) WindowShellHooks().newInterface(this);
}

// ---- commands: atoms

void TSectionWindow::doCommandSelectAll() {
  if (!IsFront() || !model) return;
  model->selectAllAtoms();
  Repaint();
}

void TSectionWindow::doCommandDeselectAllAtoms() {
  if (!IsFront() || !model) return;
  model->clearSelectedAtomList();
  Repaint();
}

// Tries three sources in order: the selected atoms if the caller allows them, then the 3D
// selection, then the flat shape. A selection that was used is dropped. inside matters only for
// cutting by a selection: false cuts what lies outside it. Copying ignores it.
void TSectionWindow::CutOrCopy(bool cut, bool inside, bool useSelectedAtoms) {
  if (!IsFront() || !model || !area) return;
  if (useSelectedAtoms && !model->selectedAtoms.isEmpty()) {
    if (cut) model->cutSelectedAtoms();
    else model->copySelectedAtoms();
  } else if (area->current3DSelection) {
    TSelectionVolume* volume = area->current3DSelection.get();
    if (cut) model->CutAtoms(volume, inside);
    else model->CopyAtoms(volume);
    // Dropped only after the model has used it, because volume points into it.
    area->Drop3DSelection();
  } else if (area->currentSelection) {
    TSelectionArea* shape = area->CurrentSelectionArea();
    if (cut) model->CutAtoms(shape, inside);
    else model->CopyAtoms(shape);
    area->currentSelection.reset();
  } else {
    // With no source nothing was cut or copied, so the paste command is not enabled.
    return;
  }
  Repaint();
  if (QAction* paste = FindSharedAction("actionPaste_Atoms")) paste->setEnabled(true);
}

void TSectionWindow::doCommandCutAtoms() { CutOrCopy(true, true, true); }
void TSectionWindow::doCommandCutAtomsOutside() { CutOrCopy(true, false, false); }
void TSectionWindow::doCommandCopyAtoms() { CutOrCopy(false, true, true); }

void TSectionWindow::doCommandPasteAtoms() {
  if (!IsFront() || !model) return;
  // While a pasted group is still waiting in the buffer, the command merges it instead of pasting
  // another.
  if (model->pasteBuffer) model->MergePasteBuffer();
  else model->PasteAtoms();
  Repaint();
}

void TSectionWindow::doCommandMergeAtoms() {
  if (!IsFront() || !model) return;
  model->MergePasteBuffer();
  Repaint();
}

void TSectionWindow::doCommandSelectAtomsInSelection() {
  if (!IsFront() || !model || !area || !area->current3DSelection) return;
  model->selectAtomsInside(static_cast<TSelectionVolume*>(area->current3DSelection.get()));
  // The volume has done its work once the atoms inside it are selected, so it is removed.
  area->current3DSelection.reset();
  Repaint();
}

void TSectionWindow::doCommandDimAtomsInSelection() {
  if (!IsFront() || !model || !area) return;
  // Works as a switch: the first call dims, the next one takes the dimming back. The volume may be
  // null, since the selection is not tested here.
  area->dimInside = !area->dimInside;
  model->dimAtomsInside(area->current3DSelection.get(), area->dimInside);
  Repaint();
}

void TSectionWindow::doCommandDimAtomsNotInSelection() {
  if (!IsFront() || !model || !area) return;
  // Keeps a flag of its own, independent of the one for dimming inside.
  area->dimOutside = !area->dimOutside;
  model->dimAtomsOutside(area->current3DSelection.get(), area->dimOutside);
  Repaint();
}

void TSectionWindow::doCommandCreateCrystalFromAtomsInSelection() {
  if (!IsFront() || !model || !area || !area->current3DSelection) return;
  auto* crystal = new TCrystal(model, area->current3DSelection.get());
  // A crystal that could not be shown has no owner and is deleted here.
  if (!DisplayCrystal(crystal)) delete crystal;
}

void TSectionWindow::doCommandRandomizeAtoms() {
  if (!IsFront() || !model || !area) return;
  const bool selection = area->current3DSelection || area->currentSelection;
  // The dialog is told whether a selection exists; if it is cancelled the atoms stay as they are.
  if (!RunRandomizeDialog(model, selection, this)) return;
  // At most one selection is passed on. If a volume and a flat shape both exist, the volume counts
  // and the shape is replaced by null.
  RandomizeAtoms(*model, gRandomizeData, area->current3DSelection.get(),
                 area->current3DSelection ? nullptr : area->currentSelection.get());
  Repaint();
}

// ---- commands: background image

void TSectionWindow::doCommandLoadBackgroundImage() {
  if (!IsFront() || !area) return;
  // The old image goes only once a new one was read.
  LoadBackgroundImage(area->size(), [this](TImage* image, QPoint centre) {
    area->removeBackgroundImage();
    area->setBackgroundImage(image);
    area->imageCentre = centre;
    area->imageScaledToModel = false;
  });
  Repaint();
}

void TSectionWindow::doCommandRemoveBackgroundImage() {
  if (!IsFront() || !area) return;
  if (area->backgroundImage) {
    area->removeBackgroundImage();
    Repaint();
  }
  // Cleared even when there was no image, so the switch cannot stay on without one.
  area->imageScaledToModel = false;
}

void TSectionWindow::doCommandScaleBackgroundImage() {
  if (!IsFront() || !area) return;
  // With Option held, the scaling is switched on and done again whatever its state. Otherwise the
  // command toggles, and switching off leaves the image at its present size.
  if (optionDown) {
    area->imageScaledToModel = true;
  } else {
    area->imageScaledToModel = !area->imageScaledToModel;
    if (!area->imageScaledToModel) return;
  }
  area->scaleImageToModel();
  Repaint();
}

// ---- commands: view

void TSectionWindow::doCommandToggleShowGrid() {
  if (!IsFront() || !area || !area->grid) return;
  area->grid->visible = !area->grid->visible;
  Repaint();
}

void TSectionWindow::doCommandEditGrid() {
  if (!IsFront() || !area || !area->grid) return;
  // One inspector serves all windows: an existing one is pointed at this window's grid instead of
  // opening a second.
  if (gGridInspectorDialog) {
    gGridInspectorDialog->setGrid(area->grid.get());
  } else {
    // Shared by every window and outliving them: no parent to take it along.
    gGridInspectorDialog = new TGridInspectorDialog(area->grid.get(), nullptr);
    // Without this, an open inspector would keep the application running after the last document
    // window was closed.
    gGridInspectorDialog->setAttribute(Qt::WA_QuitOnClose, false);
  }
  gGridInspectorDialog->show();
}

void TSectionWindow::doCommandShowGuides() {
  if (!IsFront() || !area) return;
  area->guidesShown = !area->guidesShown;
  Repaint();
}

void TSectionWindow::doCommandRemoveAnnotations() {
  if (!IsFront() || !model) return;
  model->RemoveAllObjects();
  Repaint();
}

void TSectionWindow::doCommandViewRealLattice() {
  // Going back to the real lattice needs no preparation, unlike ViewLattice.
  if (!IsFront() || !model || model->latticeView == 0) return;
  model->latticeView = 0;
  Repaint();
}

void TSectionWindow::ViewLattice(int mode) {
  if (!IsFront() || !model || model->latticeView == mode) return;
  model->latticeView = mode;
  // Must run before the repaint so that the lattices exist when they are drawn. The method is
  // virtual; each kind of window sets up its own crystals.
  MakeLattices();
  Repaint();
}

void TSectionWindow::doCommandViewReciprocalLattice() { ViewLattice(1); }
void TSectionWindow::doCommandViewRealAndReciprocalLattice() { ViewLattice(2); }

// ---- commands: model view and display options

void TSectionWindow::doCommandToggleShadeAtoms() {
  if (!IsFront() || !model) return;
  model->shadedBalls = !model->shadedBalls;
  Repaint();
}

void TSectionWindow::doCommandToggleDrawAntiAliased() {
  if (!IsFront() || !area) return;
  area->antialias = !area->antialias;
  Repaint();
}

void TSectionWindow::doCommandToggleConstrainClicks() {
  if (!IsFront() || !model) return;
  // No repaint: the switch affects how clicks are taken, not what is drawn.
  model->constrainClicksToAtoms = !model->constrainClicksToAtoms;
}

void TSectionWindow::doCommandToggleDrawUnitCellOutline() {
  if (!IsFront() || !model) return;
  model->drawUnitCellOutline = !model->drawUnitCellOutline;
  Repaint();
}

void TSectionWindow::doCommandToggleDrawLabels() {
  if (!IsFront() || !model) return;
  model->drawLabels = !model->drawLabels;
  Repaint();
}

void TSectionWindow::doCommandToggleShowBonds() {
  if (!IsFront() || !model) return;
  model->showBonds = !model->showBonds;
  Repaint();
}

void TSectionWindow::doCommandDrawBondsNotInVisibleLayer() {
  if (!IsFront() || !model) return;
  model->drawBondsNotInVisibleLayer = !model->drawBondsNotInVisibleLayer;
  Repaint();
}

void TSectionWindow::doCommandOutlineAtomsNotInLayer() {
  if (!IsFront() || !model) return;
  model->outlineAtomsNotInLayer = !model->outlineAtomsNotInLayer;
  Repaint();
}

void TSectionWindow::doCommandDrawBallAndSticks() {
  if (!IsFront() || !model) return;
  model->modelView = 0;
  model->atomSizeFactor = 0.5f;
  // Follows the change of atomSizeFactor so that the atoms in view take up the new size.
  model->UpdateViewAtoms();
  Repaint();
}

void TSectionWindow::doCommandDrawWireFrame() {
  if (!IsFront() || !model) return;
  // Leaves atomSizeFactor at the value of the previous view.
  model->modelView = 1;
  Repaint();
}

void TSectionWindow::doCommandDrawSpaceFilling() {
  if (!IsFront() || !model) return;
  model->modelView = 2;
  // Four times the factor of the ball-and-stick view.
  model->atomSizeFactor = 2.0f;
  model->UpdateViewAtoms();
  Repaint();
}

void TSectionWindow::doCommandEditBonds() {
  if (!IsFront() || !model) return;
  model->editBonds();
}

void TSectionWindow::doCommandEditSiteProperties() {
  if (!IsFront() || !model) return;
  model->ShowSiteBrowser();
}

void TSectionWindow::doCommandViewSiteProperties() {
  if (!IsFront() || !model) return;
  // Hides a visible browser; one that is hidden or was never made is shown.
  if (model->siteBrowser && model->siteBrowser->isVisible()) model->siteBrowser->hide();
  else model->ShowSiteBrowser();
}

// ---- commands: files and the defined unit cell

void TSectionWindow::doCommandSaveAsXYZFile() {
  if (!IsFront() || !model) return;
  TFileDialogRequest request;
  request.caption = QStringLiteral("Save File");
  request.directory = OpenDirectory() + (IsInterfaceWindow() ? "/interface.xyz" : "/cross-section.xyz");
  request.filter = IsInterfaceWindow() ? QStringLiteral("Text Files (*.xyz)")
                                       : QStringLiteral("Text Files (*.at *.xyz *.cif *ems)");
  request.defaultSuffix = QStringLiteral("xyz");
  const QString path = GetSaveFileName(request);
  if (path.isEmpty()) return;
  // An interface writes its own file; the code below serves the other sections.
  if (auto* in = dynamic_cast<TInterface*>(model)) {
    in->SaveAsXYZFile(path);
    return;
  }
  // Centres the atoms in x and z and leaves y alone: with extents of 40 and 10, an atom at x 30, z
  // 5 is written at x 10, z 0.
  const float W2 = model->viewExtent[0] / 2, D2 = model->viewExtent[2] / 2;
  WriteSectionXYZ(*model, path, [W2, D2](const SAtom& s) {
    return FPoint3D(s.viewX - double(W2), s.viewY, s.viewZ - double(D2));
  });
}

void TSectionWindow::doCommandSaveViewAsXYZFile() {
  if (!IsFront() || !model) return;
  TFileDialogRequest request;
  request.caption = QStringLiteral("Save File");
  request.directory = OpenDirectory() + (IsInterfaceWindow() ? "/interface.xyz" : "/cross-section.xyz");
  request.filter = QStringLiteral("Text Files (*.at *.xyz *.cif *ems)");
  request.defaultSuffix = QStringLiteral("xyz");
  const QString path = GetSaveFileName(request);
  if (path.isEmpty()) return;
  if (auto* in = dynamic_cast<TInterface*>(model)) {
    in->SaveViewAsXYZFile(path);
    return;
  }
  // Centres on the written atoms in all three directions, not on the view extent: with a centre of
  // (20, 8, 5), an atom at (25, 8, 1) is written as (5, 0, -4).
  const FPoint3D c = WrittenAtomsViewCentre(*model);
  WriteSectionXYZ(*model, path,
                  [c](const SAtom& s) { return FPoint3D(s.viewX - c.x, s.viewY - c.y, s.viewZ - c.z); });
}

void TSectionWindow::doCommandShowDefinedUnitCell() {
  if (!IsFront() || !model) return;
  model->DisplayDefinedUnitCell();
  Repaint();
}

void TSectionWindow::doCommandSaveUnitCell() {
  if (!IsFront() || !model) return;
  model->SaveDefinedUnitCell();
  Repaint();
}

void TSectionWindow::doCommandSliceUnitCellToFiles() {
  if (!IsFront() || !model) return;
  model->SliceDefinedUnitCell();
  Repaint();
}

// ---- Save Window As Image

void TSectionWindow::doCommandSaveScreen() {
  if (!IsFront() || !model) return;
  // SaveScreen supplies the pixmap and the callback draws the model into it. The size comes from a
  // virtual method, so a derived window can save a larger picture. The painter is ended before the
  // callback returns, which leaves the pixmap free to be used.
  SaveScreen(OpenDirectory(), windowTitle(), ScreenPictureSize(), [this](QPixmap& pixmap) {
    QPainter painter(&pixmap);
    model->Draw(painter);
    painter.end();
  });
}
