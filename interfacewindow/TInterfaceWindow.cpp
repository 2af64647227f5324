/*
 * Shows one interface of two crystals and carries out the commands that act on its grains. The
 * constructor makes the drawing area, strip and dock and hands them to the base class, which lays
 * them out and connects the model. Mouse events go first to the selected display object, then to
 * the selection shapes, depending on the current tool. Edit and options commands work on a copied
 * record, change the interface only after OK, and end in Rebuilt, which brings scale, layers,
 * selection and info text up to date.
 */
#include "interfacewindow/TInterfaceWindow.h"

#include <QMouseEvent>
#include <cmath>
#include <cstdio>

#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "crystal/TSelectionArea.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "drawing/TAreaSelection.h"
#include "drawing/TInterfaceDrawingArea.h"
#include "interface/TInterface.h"
#include "interfacewindow/TEditInterfaceDialog.h"
#include "interfacewindow/TInterfaceOptionsDialog.h"

namespace {

// Gives an empty string for a missing crystal, so the result can go straight into a %s format.
const char* NameOf(TCrystal* crystal) { return crystal ? crystal->name : ""; }

}  // namespace

// The base class receives no drawing area because it does not exist yet. area, controlStrip and
// controlDock must be set before BuildWindow, which uses them unchecked, and the info text comes
// last because it needs the line made there.
TInterfaceWindow::TInterfaceWindow(TInterface* interface, TCommander* commander)
    : TSectionWindow(interface, nullptr, FourCC("IntW"), commander), interfaceObject(interface) {
  drawingArea = new TInterfaceDrawingArea(interface, this);
  area = drawingArea;
  controlStrip = new TInterfaceControlPane;
  controlDock = new TInterfaceControlDockWidget(QString(), this);
  BuildWindow(24, true);
  SetLayers();
  show();
  WriteInfo(InfoText(false));
}

QString TInterfaceWindow::InfoText(bool lineFeed) const {
  if (!interfaceObject) return QString();
  char text[768];
  // snprintf cuts an overlong text to the buffer and still terminates it.
  std::snprintf(text, sizeof text, "Interface between %s : %s%sW = %.2f , H = %.2f, D = %.2f\n",
                NameOf(interfaceObject->crystalA), NameOf(interfaceObject->crystalB), lineFeed ? "\n" : " ",
                interfaceObject->viewExtent[0], interfaceObject->viewExtent[1], interfaceObject->viewExtent[2]);
  return QString::fromLatin1(text);
}

// Reports a practically unlimited size instead of the real extent; either pointer may be null.
void TInterfaceWindow::GetObjectSize(float* w, float* h) {
  if (w) *w = 1.0e10f;
  if (h) *h = 1.0e10f;
}

QRect TInterfaceWindow::GetImageWindowRect() { return QRect(QPoint(-32767, -32767), QPoint(32767, 32767)); }

void TInterfaceWindow::Repaint() {
  if (drawingArea) drawingArea->update();
  TWindow::update();
}

// The selected display object gets the press first. If it takes it, the window's own mouse state
// stays untouched; otherwise the press is recorded here as the start of a drag.
void TInterfaceWindow::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  const QPointF at = event->position();
  const QPoint p(int(std::lround(at.x())), int(std::lround(at.y())));
  if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) return;
  copiedDuringDrag = false;
  if (selectedObject) {
    // The object may have left the display list since it was selected, so it is looked up before
    // it is used.
    if (!displayList || !displayList->FindObject(selectedObject)) {
      selectedObject = nullptr;
    } else if (selectedObject->mousePressEvent(event, GetCurrentTool())) {
      // Handling the press can change the selection, so the current object is fetched again from
      // the list.
      selectedObject = displayList->GetSelectedObject();
      return;
    }
  }
  lastMousePoint = currentMousePoint = p;
  gFrontWindow = this;
  if (event->button() == Qt::LeftButton) leftButtonDown = true;
}

void TInterfaceWindow::mouseMoveEvent(QMouseEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  shiftDown = m & Qt::ShiftModifier;
  optionDown = m & Qt::AltModifier;
  controlDown = m & Qt::MetaModifier;
  const QPointF at = event->position();
  currentMousePoint = QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
  const int tool = GetCurrentTool();
  switch (tool) {
    case kPointerTool:
      if (selectedObject) {
        // Only the first move of an Option-drag copies. Since the copy becomes the selected
        // object, the move call further down drags the copy and the original stays in place.
        if (optionDown && !copiedDuringDrag) {
          if (TObject* copy = selectedObject->Copy()) {
            selectedObject->Select(false);
            copy->Select(true);
            AddObject(copy);  // the copy becomes the current object
          }
          // Also set when Copy returned null, so a failed copy is not tried again on each move.
          copiedDuringDrag = true;
        }
        selectedObject->mouseMoveEvent(event, tool);
        Repaint();
      } else if (currentSelection && currentSelection->IsSelected()) {
        currentSelection->mouseMoveEvent(event, tool);
        Repaint();
      }
      break;
    case kZoomTool:
      if (TObject* rect = displayList ? displayList->GetObjectOfType(FourCC("tsel"), 0) : nullptr)
        rect->mouseMoveEvent(event, tool);
      Repaint();
      break;
    case 2:   // rectangle selection
    case 10:  // oval selection
      if (currentSelection) currentSelection->mouseMoveEvent(event, tool);
      Repaint();
      break;
    case 3: {  // polygon selection: only the loose edge follows the mouse
      // The cast gives null for a missing selection as well as for another kind, so both are
      // passed over.
      auto* polygon = dynamic_cast<TAreaSelection*>(currentSelection);
      if (polygon && !polygon->IsDefined()) Repaint();
      break;
    }
    case kRotateTool:
      if (selectedObject) {
        // Screen y grows downwards, so dy is passed on negated: a move from y 100 to y 90 gives
        // -10 and reaches the object as 10.
        const short dx = short(currentMousePoint.x() - lastMousePoint.x());
        const short dy = short(currentMousePoint.y() - lastMousePoint.y());
        if (optionDown)
          selectedObject->Shift(dx, short(-dy));
        else
          selectedObject->Rotate(dx, short(-dy), shiftDown);
        lastMousePoint = currentMousePoint;
        Repaint();
      }
      break;
    default:
      break;
  }
  lastMousePoint = currentMousePoint;
}

void TInterfaceWindow::mouseReleaseEvent(QMouseEvent* event) {
  copiedDuringDrag = false;
  TSectionWindow::mouseReleaseEvent(event);
}

// The saved picture has the size of the whole window, where the base class uses the drawing area.
QSize TInterfaceWindow::ScreenPictureSize() const { return size(); }

// Prepares the lattice of each crystal once. A crystal that already has one is skipped, so a later
// change of view does not reset colours or options. It also covers A and B being the same crystal.
void TInterfaceWindow::MakeLattices() {
  if (!interfaceObject) return;
  for (TCrystal* crystal : {interfaceObject->crystalA, interfaceObject->crystalB}) {
    if (!crystal || CrystalLatticeView(crystal, false)) continue;
    const bool a = crystal == interfaceObject->crystalA;
    if (TCrystalLatticeView* lattice = CrystalLatticeView(crystal, true)) {
      lattice->SetColours(a ? RGBred : RGBblue, a ? RGBpink : RGBcyan);
      lattice->SetZoneAxisLabel(false);
    }
    // Two patterns drawn over each other: only the zero-order Laue zone of
    // each, and no Kikuchi lines, so the spots of A and B can be told apart.
    if (TRecipLattice* pattern = CrystalRecipLattice(crystal)) {
      pattern->mDrawKikuchiLines = false;
      pattern->mZeroLayerOnly = true;
    }
  }
}

// Does nothing while only the real lattice is shown (latticeView 0).
void TInterfaceWindow::LatticeOptions(TCrystal* crystal) {
  if (!IsFront() || !interfaceObject || interfaceObject->latticeView == 0 || !crystal) return;
  if (TRecipLattice* lattice = CrystalRecipLattice(crystal)) {
    lattice->SetOptions();
    Repaint();
  }
}

void TInterfaceWindow::doSetReciprocalLatticeOptionsCrystalA() {
  LatticeOptions(interfaceObject ? interfaceObject->crystalA : nullptr);
}
void TInterfaceWindow::doSetReciprocalLatticeOptionsCrystalB() {
  LatticeOptions(interfaceObject ? interfaceObject->crystalB : nullptr);
}

// Cuts a precipitate of A or B with the current selection. A volume takes precedence over a flat
// shape, and whichever is used is then dropped; with neither, nothing changes.
void TInterfaceWindow::Precipitate(bool crystalA) {
  if (!IsFront() || !interfaceObject || !drawingArea) return;
  if (drawingArea->current3DSelection) {
    TSelectionVolume* volume = drawingArea->current3DSelection.get();
    if (crystalA) interfaceObject->CreateAPrecipitate(volume);
    else interfaceObject->CreateBPrecipitate(volume);
    // The preview's dimming goes with the selection; the cut atoms stay cut.
    drawingArea->Drop3DSelection();
  } else if (drawingArea->currentSelection) {
    TSelectionArea* shape = drawingArea->CurrentSelectionArea();
    if (crystalA) interfaceObject->CreateAPrecipitate(shape);
    else interfaceObject->CreateBPrecipitate(shape);
    // Released only after the call, since shape points into it.
    drawingArea->currentSelection.reset();
  } else {
    return;
  }
  Repaint();
}

void TInterfaceWindow::doCommandCreateAPrecipitate() { Precipitate(true); }
void TInterfaceWindow::doCommandCreateBPrecipitate() { Precipitate(false); }

// Switches the dimming of one crystal on or off. The two flags exclude each other: with A dimmed,
// a call for B sets B's flag and clears A's. The volume is null when there is no 3D selection.
void TInterfaceWindow::DimCrystal(bool crystalA) {
  if (!IsFront() || !interfaceObject || !drawingArea) return;
  bool& flag = crystalA ? drawingArea->crystalADimmed : drawingArea->crystalBDimmed;
  bool& other = crystalA ? drawingArea->crystalBDimmed : drawingArea->crystalADimmed;
  flag = !flag;
  if (flag) other = false;
  TSelectionVolume* volume = drawingArea->current3DSelection.get();
  if (crystalA) interfaceObject->dimCrystalAInside(volume, flag);
  else interfaceObject->dimCrystalBInside(volume, flag);
  Repaint();
}

void TInterfaceWindow::doCommandDimCrystalAInSelection() { DimCrystal(true); }
void TInterfaceWindow::doCommandDimCrystalBInSelection() { DimCrystal(false); }

// Both callers have checked interfaceObject. The scale is set before the screen positions, and the
// layer list is refilled because a rebuilt interface can have other layer names.
void TInterfaceWindow::Rebuilt() {
  const int w = drawingArea->width(), h = drawingArea->height();
  interfaceObject->SetScale(float(w), float(h));
  interfaceObject->SetScreenPositions();
  DropSelection();
  SetLayers();
  Repaint();
  WriteInfo(InfoText(true));
}

void TInterfaceWindow::doCommandInterfaceEdit() {
  if (!IsFront() || !interfaceObject) return;
  // The dialog writes into its record even when OK is refused, so it gets a copy and the interface
  // stays untouched on Cancel.
  TInterfaceRecord record = interfaceObject->record;
  if (!RunEditInterfaceDialog(&record, this)) return;
  // If relationship, view and overlap distance are all unchanged, the rebuild is skipped, and with
  // it the loss of the selection.
  if (!interfaceObject->ORHasChanged(record.orientation) && !interfaceObject->ViewHasChanged(record.view) &&
      record.minDistance == interfaceObject->minDistance)
    return;
  interfaceObject->minDistance = record.minDistance;
  // The distance is kept twice: the object's value is compared above, the record's value fills the
  // dialog next time.
  interfaceObject->record.minDistance = record.minDistance;
  // The new relationship has to be in place before Create builds the interface for the new view.
  interfaceObject->SetRelationship(record.orientation, false);
  interfaceObject->Create(record.view, record.orientation.drawPenetratingLattices);
  Rebuilt();
}

void TInterfaceWindow::doCommandInterfaceOptions() {
  if (!IsFront() || !interfaceObject) return;
  TInterfaceOptionsRecord options;
  // The options are gathered afresh into a local record, so what the dialog changes before a
  // Cancel is thrown away.
  interfaceObject->GetInterfaceOptions(options);
  if (!RunInterfaceOptionsDialog(&options, this)) return;
  interfaceObject->SetInterfaceOptions(options);
  interfaceObject->UpdateInterface();
  Rebuilt();
}

void TInterfaceWindow::doCommandCreateCrystal() {
  if (!IsFront() || !interfaceObject) return;
  // The cast picks the constructor that builds a crystal from a view source.
  auto* crystal = new TCrystal(static_cast<TCrystalViewSource*>(interfaceObject));
  crystal->SetName(QStringLiteral("Crystal Defined From ") + windowTitle());
  auto* window = new TAdvancedCrystalWindow(crystal, QString());
  window->setWindowColor(kWindowColorWhite);
  window->setWindowTitle(QString::fromLatin1(crystal->name));
  window->show();
  AddWindowToWindowsMenu(window);
}

// The interface must not be null: its crystals are read for the title. A missing crystal only
// leaves its part of the title empty.
TInterfaceWindow* ShowInterface(TInterface* interface) {
  auto* window = new TInterfaceWindow(interface);
  window->setWindowTitle(QStringLiteral("Interface %1-%2")
                             .arg(QString::fromLatin1(NameOf(interface->crystalA)),
                                  QString::fromLatin1(NameOf(interface->crystalB))));
  window->show();
  AddWindowToWindowsMenu(window);
  return window;
}
