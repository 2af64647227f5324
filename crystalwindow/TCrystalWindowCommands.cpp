// Crystal commands of the crystal window: patterns, builders, surfaces and cuts.
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "crystal/CrystalSelectedAtoms.h"
#include "app/TClipboard.h"
#include "app/TToolWindow.h"
#include "app/UnavailableCommands.h"
#include "app/WindowsMenu.h"
#include "builders/BrillouinZone.h"
#include "builders/UnitShapes.h"
#include "core/Numerics.h"
#include "core/TShape.h"
#include "core/UserMessages.h"
#include "dialogs/TViewCrystalDataDialog.h"
#include "diffraction/CrystalWindowPatterns.h"
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"
#include "diffraction/TRecipLattice.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "dialogs/TChangeBoundingVolumeDialog.h"
#include "dialogs/TExtendCrystalDialog.h"
#include "dialogs/TEditPlaneDialog.h"
#include "dialogs/TViewCrystalDialog.h"
#include "drawing/TCrystalDrawingArea.h"
#include "volume/TImage3D.h"
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"
#include "volumedisplay/TSurface.h"

namespace {

// A block with cut or edited atoms is no periodic crystal: it becomes one P1
// cell before a command uses the crystal.
void ConvertFirst(TCrystal* crystal) {
  // A null crystal, or one whose atoms were not edited, passes through unchanged, so commands can
  // call this without testing first.
  if (crystal && crystal->viewAtomsEdited) crystal->ConvertUnitCellToMonoClinic();
}

// The largest half-height the octahedral particle takes: (4n + 4)^3 cell
// offsets are visited per basis atom.
constexpr int kMaxOctahedronPlanes = 50;

}  // namespace

// Builds a density grid with two voxels per Angstrom by adding one Gaussian blob for each surface
// atom. The atoms' origin falls on the middle of the grid. The grid starts at zero and blobs add
// up where they overlap, so neighbouring atoms merge into one connected surface.
TCrystalVolume CrystalSurfaceVolume(TCrystal& crystal) {
  // The surface atoms are read between this call and endSurfaceDetection() below. An early return
  // added in between would skip the closing call.
  crystal.startSurfaceDetection();
  float x = 0, y = 0, z = 0;
  crystal.GetDisplayDimensions(x, y, z);
  TCrystalVolume volume;
  volume.name = QStringLiteral("Crystal Volume");
  // The added 10 leaves room for blobs at the rim. With x = 30 the width is 80 voxels, and an atom
  // at 15 lands on voxel 2 * 15 + 40 = 70, which leaves 10 voxels or 5 Angstrom beyond it.
  volume.width = static_cast<int>(2 * (x + 10));
  volume.height = static_cast<int>(2 * (y + 10));
  volume.depth = static_cast<int>(2 * (z + 10));
  // The cast on the first factor makes the whole product size_t. In int, a grid of 1300 voxels a
  // side (about 2.2e9) would already overflow.
  volume.voxels.assign(static_cast<size_t>(volume.width) * volume.height * volume.depth, 0.0f);
  const float r = crystal.surfaceRadius;
  // R is the blob radius in voxels, twice the radius in Angstrom: r = 1.5 gives 3, so a cube of 7
  // voxels a side is visited around each atom.
  const int R = inear(2 * r);
  const double r2 = double(r) * r;
  for (int i = 0; i < crystal.surfaceAtomCount && R >= 0; ++i) {
    const TAtom& atom = crystal.surfaceAtoms[i];
    const int cx = inear(2 * atom.x + volume.width / 2);
    const int cy = inear(2 * atom.y + volume.height / 2);
    const int cz = inear(2 * atom.z + volume.depth / 2);
    for (int dz = -R; dz <= R; ++dz)
      for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx) {
          // Offsets count half Angstroms, so their squares are divided by 4: an offset of (2, 0,
          // 0) gives 1.
          const double d2 = (dx * dx + dy * dy + dz * dz) / 4.0;  // Angstrom^2
          const int vx = cx + dx, vy = cy + dy, vz = cz + dz;
          // The distance test trims the cube to a sphere, and the index tests clip blobs that
          // reach over the edge of the grid. With a radius of zero even the centre voxel is
          // skipped here, so the division by r2 below is not reached.
          if (d2 >= r2 || vx < 0 || vy < 0 || vz < 0 || vx >= volume.width || vy >= volume.height ||
              vz >= volume.depth)
            continue;
          // The weight falls from 1 at the atom's centre to about 0.37 (1/e) at the radius, where
          // it is cut off.
          volume.at(vx, vy, vz) += static_cast<float>(std::exp(-d2 / r2));
        }
  }
  crystal.endSurfaceDetection();
  return volume;
}

// ---- diffraction

void TCrystalWindow::doCommandCreateKinematicalSADPattern() { openPatternWindow(kSADPattern); }

void TCrystalWindow::doCommandCreatePowderDiffractionPattern() { openPatternWindow(kRingPattern); }

void TCrystalWindow::doCommandCreateKinematicalCBEDPattern() { openPatternWindow(kKCBEDPattern); }

void TCrystalWindow::openPatternWindow(int kind) {
  if (!IsFront() || !crystal) return;
  // The pattern gets its own copy of the crystal from patternCrystal(). The tool goes back to the
  // pointer only when a pattern was really opened.
  if (OpenCrystalDiffractionPattern(patternCrystal(), kind, this, patternTitle(kind))) SetCurrentTool(kPointerTool);
}

void TCrystalWindow::doCommandMatrixPrecipitateDiffraction() {
  if (!IsFront() || !crystal) return;
  OpenMatrixPrecipitatePattern(crystal, this);
}

// Converts the window's own crystal if its atoms were edited, then returns a new copy of it. The
// conversion therefore stays in the window, while later changes to the window's crystal are not
// made on the copy object.
TCrystal* TCrystalWindow::patternCrystal() {
  if (!crystal) return nullptr;
  ConvertFirst(crystal);
  return new TCrystal(crystal);
}

TRecipLattice* TCrystalWindow::patternLattice(int kind) {
  // release() gives up the smart pointer's hold, so the caller becomes responsible for the
  // lattice.
  return MakeCrystalPatternLattice(patternCrystal(), kind).release();
}

QString TCrystalWindow::patternTitle(int kind) const {
  // The kind is used as the index, so the order of these titles must match the values of the
  // pattern kinds. A kind outside 0 to 2 gives the bare crystal name, and without a crystal the
  // name part is empty.
  static const char* const titles[] = {"SAD Pattern of ", "Powder Diffraction Pattern of ",
                                       "Kinematical CBED Pattern of "};
  const QString name = crystal ? QString::fromLatin1(crystal->name) : QString();
  return kind >= 0 && kind < 3 ? QLatin1String(titles[kind]) + name : name;
}

// ---- what is drawn

void TCrystalWindow::doCommandExtendCrystal() {
  if (!IsFront() || !crystal) return;
  short counts[3] = {1, 1, 1};
  bool accepted = false;
  {
    TExtendCrystalDialog dialog(counts, this);
    accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) dialog.collectInput();
  }
  // Called after a cancel too, with accepted false: the crystal is then not extended, but its view
  // is still rebuilt.
  extendCrystal(counts, accepted);
}

void TCrystalWindow::extendCrystal(const short counts[3], bool accepted) {
  if (!crystal) return;
  if (accepted) crystal->Extend(counts[0], counts[1], counts[2]);
  // Extend() has already put the repeats into the cell itself, so the view shows one cell. Passing
  // the counts here as well would repeat the block a second time.
  crystal->CreateView(1, 1, 1);
  crystal->SetCenter();
  crystal->CreateUnitCellViewAtoms();
  crystal->SetScale();
  crystal->UpdateViewAtoms();
  update();
}

void TCrystalWindow::doCommandDrawCrystal() {
  if (!IsFront() || !crystal) return;
  // The dialog edits viewRecord directly, so the record is first brought in line with the
  // crystal's present state.
  refreshViewRecord();
  bool accepted = false;
  {
    TViewCrystalDialog dialog(&viewRecord, this);
    accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) dialog.collectInput();
  }
  if (accepted) applyViewRecord();
  else update();
  // An open plane editor shows the planes of the view just drawn.
  if (auto* planes = qobject_cast<TEditPlaneDialog*>(planeDialog.data())) planes->Update();
}

void TCrystalWindow::doCommandScaleUnitCellVolume() {
  if (!IsFront() || !crystal) return;
  float factors[3] = {1.0f, 1.0f, 1.0f};
  bool accepted = false;
  {
    TChangeBoundingVolumeDialog dialog(crystal, factors, this);
    accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) dialog.collectInput();
  }
  if (accepted) scaleBoundingVolume(factors);
  else update();
}

// The dialog edits a copy; the crystal takes it over only when something changed.
void TCrystalWindow::doCommandShowCrystalData() {
  if (!IsFront() || !crystal) return;
  TViewCrystalDataDialog dialog(crystal, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog is still in scope here, so its working copy is read before the dialog is destroyed.
  if (dialog.isChanged()) takeCrystalData(dialog.workingCopy());
  else update();
}

void TCrystalWindow::refreshViewRecord() {
  if (!crystal) return;
  ConvertFirst(crystal);
  CrystalViewRecord& record = viewRecord;
  // A copy, not a reference: InitViewRecord() refills viewRecord, and the direction and its
  // notation settings are then put back from this copy. The cell counts come from the crystal
  // instead, since other commands change them as well.
  const CrystalViewRecord kept = record;
  InitViewRecord();
  record.useFourIndex = kept.useFourIndex;
  record.hexagonalAxes = kept.hexagonalAxes;
  record.direction = kept.direction;
  record.direction4 = kept.direction4;
  record.directionIsHKL = kept.directionIsHKL;
  record.cellsA = crystal->na;
  record.cellsB = crystal->nb;
  record.cellsC = crystal->nc;
}

void TCrystalWindow::applyViewRecord() {
  if (!crystal) return;
  CrystalViewRecord& record = viewRecord;
  // The zone is worked out on a local copy, so the record keeps the indices as the user entered
  // them, and the four-index form below is derived from those.
  TVector direction = record.direction;
  // A plane normal is looked along through the real zone parallel to it.
  if (record.directionIsHKL) crystal->CalculateRealZoneFromReciprocal(direction);
  Convert3IndexNotationTo4(record.direction, record.direction4);
  crystal->SetViewingDirection(direction);
  crystal->showPlane = record.showPlane;
  crystal->planeHKL = TVector(record.planeIndices.x, record.planeIndices.y, record.planeIndices.z);
  crystal->planeDistance = static_cast<float>(record.planeDistance);
  crystal->hideAtomsInside = record.hideAtomsInside;
  crystal->hideAtomsOutside = record.hideAtomsOutside;
  // The pointers change the record itself, so 0 x 2 x 1 cells becomes 1 x 2 x 1 both for the
  // packing test and for CreateView() below.
  for (short* n : {&record.cellsA, &record.cellsB, &record.cellsC})
    if (*n < 1) *n = 1;
  // More cells of a deposited model show its symmetry mates, cell by cell.
  if (record.cellsA > 1 || record.cellsB > 1 || record.cellsC > 1) crystal->PackUnitCell();
  crystal->CreateView(record.cellsA, record.cellsB, record.cellsC);
  crystal->SetScale();
  crystal->SetCenter();
  crystal->CreateUnitCellViewAtoms();
  crystal->UpdateViewAtoms();
  update();
}

void TCrystalWindow::scaleBoundingVolume(const float factors[3]) {
  if (!crystal) return;
  // The crystal works on a local copy, so the caller's factors cannot be changed.
  float f[3] = {factors[0], factors[1], factors[2]};
  crystal->ChangeBoundingVolume(f);
  update();
}

namespace {
// The inverse of a display rotation.
TMatrix TransposedRotation(const TMatrix& m) {
  // The transpose equals the inverse only for a pure rotation. A matrix that also scales or shifts
  // would need a real inversion.
  TMatrix t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t(i, j) = m(j, i);
  return t;
}
}  // namespace

void TCrystalWindow::takeCrystalData(TCrystal* edited) {
  if (!crystal || !edited) return;
  // The view outlives the edit of the data: the block of cells, the zone axis
  // with the tilts on it, the zoom and the pan. The tilts are kept relative to
  // the zone's own frame, which a new cell turns.
  const short cells[3] = {crystal->na, crystal->nb, crystal->nc};
  // Everything saved here must be read before crystal->update() below, which replaces the
  // crystal's data.
  TVector zone = crystal->zoneAxis;
  const TVector direction = crystal->viewDirection;
  const float tiltX = crystal->rotationAngleX, tiltY = crystal->rotationAngleY;
  const double magnification = crystal->magnification;
  const float shift[3] = {crystal->viewShift[0], crystal->viewShift[1], crystal->viewShift[2]};
  const TMatrix turned = crystal->disRotMatrix;
  crystal->SetTransformationMatrix(zone);
  // With F the zone's untilted frame, this is the inverse of F times the current rotation, leaving
  // just the user's tilt. After the edit the new frame is multiplied by it. If the edit leaves the
  // frame as it was, the product is the old rotation again and the view does not move.
  const TMatrix tilt = TransposedRotation(crystal->disRotMatrix) * turned;

  crystal->update(edited);

  crystal->magnification = magnification;
  for (int i = 0; i < 3; ++i) crystal->viewShift[i] = shift[i];
  // A block of several cells is packed first, as applyViewRecord() does, so the edited crystal is
  // drawn by the same rule.
  if (cells[0] > 1 || cells[1] > 1 || cells[2] > 1) crystal->PackUnitCell();
  crystal->CreateView(std::max<short>(cells[0], 1), std::max<short>(cells[1], 1), std::max<short>(cells[2], 1));
  crystal->zoneAxis = zone;
  crystal->viewDirection = direction;
  // Sets the bare frame of the zone in the new cell. The saved tilt is multiplied on afterwards,
  // because this call would overwrite a rotation restored earlier.
  crystal->SetTransformationMatrix(zone);
  crystal->disRotMatrix = crystal->disRotMatrix * tilt;
  crystal->rotationAngleX = tiltX;
  crystal->rotationAngleY = tiltY;
  crystal->RebuildViewMatrix();
  crystal->SetScale();
  crystal->CreateUnitCellViewAtoms();
  crystal->UpdateViewAtoms();
  // A crystal left without a name takes the window's: the interface dialogs,
  // the interface information and the close question all name it.
  if (QString::fromLatin1(crystal->name).trimmed().isEmpty()) crystal->SetName(windowTitle());
  // This flag makes AttemptClose() ask whether to save before the window closes.
  crystal->modified = true;
  // The polyhedron types the editor lists went with the old data.
  if (polyhedraDialog) QMetaObject::invokeMethod(polyhedraDialog, "rebuild");
  update();
}

// ---- new structures

void TCrystalWindow::doCommandCreateOctahedralParticle() {
  if (!IsFront() || !crystal) return;
  int n = 5;
  if (!PromptInteger("Enter # Planes for half-Height", &n)) n = 5;
  // The limit bounds the loops below: n = 50 gives 204 offsets on each axis, about 8.5 million
  // cells, each visited for every basis atom.
  if (n < 0 || n > kMaxOctahedronPlanes) {
    PutMessage(QStringLiteral("The number of planes for the half-height must lie between 0 and %1.")
                   .arg(kMaxOctahedronPlanes));
    return;
  }
  // The shape is sized in cell units, so n = 5 asks for a size of 11.
  std::unique_ptr<TShape> shape(GenerateOctahedralShape(static_cast<float>(2 * n + 1)));
  if (!shape) return;
  // Lattice points in cell units: every cell atom shifted by whole cells.
  std::vector<TAtom> inside;
  // For n = 5 the offsets run from -12 to 11, which is 24 on each axis.
  const int first = -(2 * n + 2), last = 2 * n + 1;
  const float a = static_cast<float>(crystal->a);
  for (int k = first; k <= last; ++k)
    for (int j = first; j <= last; ++j)
      for (int i = first; i <= last; ++i)
        for (int m = 0; m < crystal->numAtoms && crystal->viewAtoms; ++m) {
          const TAtom& atom = crystal->viewAtoms[m];
          FPoint3D p(atom.x + i, atom.y + j, atom.z + k);
          // The test comes before the scaling by the cell edge, since the shape is measured in
          // cells too.
          if (!shape->isInside(p)) continue;
          TAtom copy(atom);
          // Turns cell units into lengths: with an edge of 4, an atom at 0.5 in the cell with
          // offset 2 lies at 2.5 and goes to 10.
          copy.x = p.x * a;
          copy.y = p.y * a;
          copy.z = p.z * a;
          inside.push_back(copy);
        }
  if (inside.empty()) return;
  auto* atoms = new TAtom[inside.size()];
  std::copy(inside.begin(), inside.end(), atoms);
  auto* particle = new TCrystal(atoms, static_cast<long>(inside.size()));
  particle->modified = true;
  auto* window = new TAdvancedCrystalWindow(particle, QString());
  window->setWindowColor(kWindowColorBlack);
  window->assignWindowName(QStringLiteral("Octahedral Particle"));
  window->show();
  updateRecentFileActions();
  AddWindowToWindowsMenu(window);
}

void TCrystalWindow::doCommandCreateBrillouinZone() {
  if (!IsFront() || !crystal) return;
  TShape* zone = MakeBrillouinZoneForDisplay(crystal);
  // Tested before the window is made, so a failed construction does not leave an empty window
  // open.
  if (!zone) return;
  auto* window = new TWindow(nullptr);
  window->setWindowTitle(QStringLiteral("Brillouin Zone"));
  window->AddObject(zone);
  zone->setCenter(static_cast<float>(window->width() / 2), static_cast<float>(window->height() / 2), 0);
  window->show();
  AddWindowToWindowsMenu(window);
}

void TCrystalWindow::doCommandCreateCrystalFromAtomsInSelection() {
  if (!IsFront() || !crystal || renderer != kQPainterRenderer || !crystalArea) return;
  TArea3DSelection* selection = crystalArea->current3DSelection.get();
  if (!selection) return;
  // static_cast makes no check at run time, so the drawing area's current selection has to be a
  // TSelectionVolume here.
  DisplayCrystalInNewWindow(new TCrystal(crystal, static_cast<TSelectionVolume*>(selection)));
}

// ---- surfaces

namespace {

// The surface potential as a volume the surface windows show.
TImage3D* SurfaceVolumeImage(TCrystal& crystal) {
  // The image is allocated with new and returned as a raw pointer; displayCrystalSurface() holds
  // it in a unique_ptr.
  TCrystalVolume blobs = CrystalSurfaceVolume(crystal);
  auto* volume = new TImage3D(blobs.width, blobs.height, blobs.depth, blobs.voxels.data(), kFloatData, 90.0f, false);
  volume->name = blobs.name;
  return volume;
}

}  // namespace

void TCrystalWindow::doCommandCreateSurface() {
  if (!IsFront() || !crystal) return;
  ConvertFirst(crystal);
  AddObject(new TSurface(crystal));
  update();
}

void TCrystalWindow::doCommandFindCrystalSurface() {
  if (!IsFront() || !crystal) return;
  // The lambda captures nothing, so it does not depend on this window and works on whatever
  // crystal it is handed.
  auto* window = new TCrystal3DSurfaceDisplayWindow(crystal, [](TCrystal* copy) { return SurfaceVolumeImage(*copy); });
  window->show();
  window->generateIsoSurface();
}

void TCrystalWindow::displayCrystalSurface(SurfaceCreateParameters*) {
  if (!crystal) return;
  // The conversion to one cell is done on a local copy, so the window's crystal keeps its cell and
  // its edits.
  TCrystal copy(crystal);
  copy.ConvertUnitCellToMonoClinic();
  std::unique_ptr<TImage3D> volume(SurfaceVolumeImage(copy));
  auto* window = new TImage3DSurfaceDisplayWindow(volume.get());
  window->show();
  window->generateIsoSurface();
}

// ---- removing things

void TCrystalWindow::doCommandCut() {
  if (!IsFront() || !crystal) return;
  crystal->DeleteSelectedObjects();
  update();
}

void TCrystalWindow::doCommandClear() { doCommandCut(); }

namespace {

void CutAtomsOfSelection(TCrystalWindow& window, bool inside) {
  if (!window.IsFront() || !window.crystal) return;
  // A 3D selection counts only in the QPainter view. In the OpenGL view area is null, so just the
  // branch for picked atoms can apply.
  TCrystalDrawingArea* area = window.renderer == TCrystalWindow::kQPainterRenderer ? window.crystalArea : nullptr;
  if (area && area->current3DSelection) {
    // A 3D selection takes precedence over picked atoms. If it yields no crystal selection nothing
    // is cut, yet it is still dropped below. Cutting outside without a 3D selection does nothing,
    // because the other branch requires inside.
    if (T3DSelection* selection = area->current3DSelection->CrystalSelection()) {
      window.crystal->CutAtoms(selection, inside);
      window.crystal->resetVisibility();
    }
    // Released after the cut, which still uses the selection obtained from it.
    area->current3DSelection.reset();
  } else if (inside && SelectedScreenAtomCount(*window.crystal) > 0) {
    // Atoms picked one by one or by Select Visible Atoms, without a volume.
    const int cut = CutSelectedAtoms(*window.crystal);
    window.crystal->resetVisibility();
    window.statusBar()->showMessage(cut == 1 ? QStringLiteral("1 atom cut") : QStringLiteral("%1 atoms cut").arg(cut));
  }
  window.update();
  window.refreshAtomCommands();
}

}  // namespace

void TCrystalWindow::doCommandCutAtoms() { CutAtomsOfSelection(*this, true); }

// The selected atoms, or without any those inside the 3D selection, go on the
// window's atom clipboard and on the program's, where the interface and
// cross-section windows paste from.
void TCrystalWindow::doCommandCopyAtoms() {
  if (!IsFront() || !crystal) return;
  // The 3D selection is consulted only when no atom is selected yet, so it does not add to atoms
  // the user picked.
  if (SelectedScreenAtomCount(*crystal) == 0 && renderer == kQPainterRenderer && crystalArea &&
      crystalArea->current3DSelection)
    if (T3DSelection* selection = crystalArea->current3DSelection->CrystalSelection())
      crystal->selectAllAtoms(selection);
  // Counted again, because the 3D selection may just have selected atoms.
  const int count = SelectedScreenAtomCount(*crystal);
  if (count == 0) {
    refreshAtomCommands();
    return;
  }
  // Cleared only once there is something to copy, so a copy without selected atoms keeps the
  // earlier clipboard contents.
  gAtomClipboard.Clear();
  for (int i = 0; i < crystal->screenAtomCount && crystal->screenAtoms; ++i)
    if (crystal->screenAtoms[i].drawingState == kDrawSelected) gAtomClipboard.Add(&crystal->screenAtoms[i].atom);
  crystal->copySelectedAtoms();
  crystal->atomsSelected = false;
  statusBar()->showMessage(count == 1 ? QStringLiteral("1 atom copied") : QStringLiteral("%1 atoms copied").arg(count));
  update();
  refreshAtomCommands();
}
void TCrystalWindow::doCommandCutAtomsInsideSelection() { CutAtomsOfSelection(*this, true); }
void TCrystalWindow::doCommandCutAtomsOutsideSelection() { CutAtomsOfSelection(*this, false); }
