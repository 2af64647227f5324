/*
 * Shows a TCrossSection in its own window and carries out the commands on it. The constructor
 * builds the window around a drawing area, and ShowCrossSection adds the title and the menu entry.
 * New Cross Section opens a second window on the same crystal, Edit recuts the section in place,
 * and Create Crystal turns the section into a crystal with a window of its own. These commands do
 * nothing unless this window is in front.
 */
#include "interfacewindow/TCrossSectionWindow.h"

#include <QDockWidget>
#include <cstdio>

#include "app/TLogWindow.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "crystalwindow/TCrystalWindow.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "drawing/TCrossSectionDrawingArea.h"
#include "interface/TCreateNewCrossSectionDialog.h"
#include "interface/TCrossSection.h"

// drawingArea and area point to the same object, the first with its cross-section type.
TCrossSectionWindow::TCrossSectionWindow(TCrossSection* section, TCommander* commander)
    : TSectionWindow(section, nullptr, FourCC("CrsW"), commander), crossSection(section) {
  drawingArea = new TCrossSectionDrawingArea(section, this);
  area = drawingArea;
  controlStrip = new QWidget;
  controlDock = new QDockWidget(QString(), this);
  BuildWindow(22, false);
  // The cross-section window steps the cascade once more.
  gWindowPosition += QPoint(20, 20);
  SetLayers();
  show();
  WriteInfo(InfoText());
}

// Uses the section's own name when it has no crystal. Longer text is cut to fit the buffer.
QString TCrossSectionWindow::InfoText() const {
  if (!crossSection) return QString();
  char text[512];
  std::snprintf(text, sizeof text, "Cross Section of %s\nW = %.2f , H = %.2f , D = %.2f\n",
                crossSection->crystal ? crossSection->crystal->name : crossSection->name,
                crossSection->viewExtent[0], crossSection->viewExtent[1], crossSection->viewExtent[2]);
  return QString::fromLatin1(text);
}

// Adds a tenth to the view extent: a width of 50 gives 55. Either pointer may be null, and without
// a section neither value is written.
void TCrossSectionWindow::GetObjectSize(float* w, float* h) {
  if (!crossSection) return;
  if (w) *w = float(double(crossSection->viewExtent[0]) * 1.1);
  if (h) *h = float(double(crossSection->viewExtent[1]) * 1.1);
}

// No interface tool: a cross-section has no boundary.
void TCrossSectionWindow::SetToolButtons() {
  TSectionWindow::SetToolButtons();
  DisableTool(7);
}

// The first call looks for an existing lattice view, the second creates one. Colours and label are
// set just at creation, so repeated calls leave an existing view as it is.
void TCrossSectionWindow::MakeLattices() {
  TCrystal* crystal = crossSection ? crossSection->crystal.get() : nullptr;
  if (!crystal || CrystalLatticeView(crystal, false)) return;
  if (TCrystalLatticeView* lattice = CrystalLatticeView(crystal, true)) {
    lattice->SetColours(RGBblack, RGBblack);
    lattice->SetZoneAxisLabel(false);
  }
}

void TCrossSectionWindow::doSetReciprocalLatticeOptions() {
  if (!IsFront() || !crossSection || crossSection->latticeView == 0) return;
  if (TRecipLattice* lattice = crossSection->crystal ? CrystalRecipLattice(crossSection->crystal.get()) : nullptr) {
    lattice->SetOptions();
    Repaint();
  }
}

// Starts from the crystal's defaults, overlaid with the zone axis and extents of the current
// section, so the dialog opens on the present view.
void TCrossSectionWindow::doCommandNewCrossSection() {
  if (!IsFront() || !crossSection || !crossSection->crystal) return;
  CrossSectionViewRecord record = DefaultCrossSectionViewRecord(crossSection->crystal.get());
  record.zoneAxis = crossSection->zoneAxis;
  record.width = crossSection->viewExtent[0];
  record.height = crossSection->viewExtent[1];
  record.depth = crossSection->viewExtent[2];
  record.specifiedDepth = crossSection->viewExtent[2];
  record.useFixedDepth = false;
  if (!RunNewCrossSectionDialog(crossSection->crystal.get(), &record, this)) return;
  auto* section = new TCrossSection(crossSection->crystal.get(), record);
  // A refused cut has said why and holds no atoms.
  if (section->screenAtomCount == 0) {
    delete section;
    return;
  }
  // From here the section belongs with its new window and is not deleted here.
  ShowCrossSection(section);
}

// Starts from the section's own view record, not the crystal's defaults. If the dialog is
// cancelled or Update refuses the record, the display steps below are skipped.
void TCrossSectionWindow::doCommandCrossSectionEdit() {
  if (!IsFront() || !crossSection) return;
  CrossSectionViewRecord record = crossSection->viewRecord;
  record.zoneAxis = crossSection->zoneAxis;
  if (!RunNewCrossSectionDialog(crossSection->crystal.get(), &record, this, QStringLiteral("Edit Cross Section")))
    return;
  if (!crossSection->Update(record)) return;
  // The drawing area keeps its size, so the updated section is fitted to it again; rectangle and
  // scale are set before the screen positions are computed.
  const int w = drawingArea->width(), h = drawingArea->height();
  crossSection->displayWidth = short(w);
  crossSection->displayHeight = short(h);
  crossSection->SetRect(short(0), short(0), short(w), short(h));
  crossSection->SetScale(float(w), float(h));
  crossSection->SetScreenPositions();
  // The selection was drawn over the previous view, so it goes before the repaint.
  DropSelection();
  SetLayers();
  Repaint();
  WriteInfo(InfoText());
}

void TCrossSectionWindow::doCommandCreateCrystal() {
  if (!IsFront() || !crossSection) return;
  // The cast selects the TCrystal constructor that takes a view source.
  auto* crystal = new TCrystal(static_cast<TCrystalViewSource*>(crossSection));
  crystal->SetName(QStringLiteral("Crystal Defined From ") + windowTitle());
  auto* window = new TCrystalWindow(crystal, QString());
  window->setWindowColor(kWindowColorWhite);
  // The title is read back from the crystal, so it matches the name as stored.
  window->setWindowTitle(QString::fromLatin1(crystal->name));
  window->show();
  AddWindowToWindowsMenu(window);
}

// The section must not be null: its name is read here for the title.
TCrossSectionWindow* ShowCrossSection(TCrossSection* section) {
  auto* window = new TCrossSectionWindow(section);
  const char* name = section->crystal ? section->crystal->name : section->name;
  window->setWindowTitle(QStringLiteral("Cross Section of ") + QString::fromLatin1(name));
  window->show();
  AddWindowToWindowsMenu(window);
  return window;
}
