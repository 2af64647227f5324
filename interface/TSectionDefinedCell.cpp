// A new unit cell drawn on a cross-section or an interface with the unit-cell
// tool: three clicks give the origin, the end of a and the end of b in model
// coordinates; c stands normal to the drawing plane, as long as the model is
// deep. The atoms inside become the basis of a crystal that is shown, saved or
// cut into slice files.

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/SliceAtoms.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TMicroscope.h"
#include "crystal/TUnitCell.h"
#include "interface/DefinedCellWindow.h"
#include "interface/TSectionModel.h"
#include "interface/UnitCellContent.h"
#include "interface/getNumberOfSlicesDialog.h"

namespace {

TDefinedCellWindowMaker gWindowMaker = nullptr;

// Cell coordinates this close to a face lie on it.
constexpr float kProximityToUnity = 0.001f;
constexpr int kPointerTool = 0;
const char* const kStructureFilter = "Text Files (*.at *.xyz *.cif *ems)";

QString StructureFolder() {
  return QSettings().value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
}

// The base name of the slice files; empty when the dialog was cancelled. A
// chosen suffix is dropped.
QString AskSliceBaseName() {
  TFileDialogRequest request;
  request.caption = QStringLiteral("Base File Name");
  request.directory = StructureFolder() + QStringLiteral("/untitled");
  request.filter = QLatin1String(kStructureFilter);
  const QString chosen = GetSaveFileName(request);
  if (chosen.isEmpty()) return QString();
  const QFileInfo info(chosen);
  return info.suffix().isEmpty() ? chosen : info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
}

}  // namespace

void SetDefinedCellWindowMaker(TDefinedCellWindowMaker maker) { gWindowMaker = maker; }
bool HasDefinedCellWindowMaker() { return gWindowMaker != nullptr; }

bool ShowDefinedCellCrystal(TCrystal* crystal, bool advanced) {
  if (!crystal) return false;
  if (gWindowMaker) return gWindowMaker(crystal, advanced);
  return DisplayCrystal(crystal);
}

void TSectionModel::DefineUCell(QPoint& p, bool option, bool shift) {
  const bool snap = !option && constrainClicksToAtoms;
  const bool lockAxes = shift && (option || !snap);
  if (unitCellClickState == 0) {
    // A fresh cell: the one before is gone, defined or not.
    ClearDefinedUnitCell();
    definedUnitCell = new TUnitCell(this);
  } else if (!definedUnitCell) {
    definedUnitCell = new TUnitCell(this);
  }
  TUnitCell& cell = *definedUnitCell;

  QPoint at = p;
  FPoint3D point;
  SAtom atom;
  if (GetSectionClick(&at, &point, nullptr, &atom, snap) < 0) return;  // no atom under a snapping click

  switch (unitCellClickState) {
    case 0:
      cell.origin = point;
      WriteInfo(QString::asprintf("Origin of unit cell (%.2fA , %.2fA)\n", point.x, point.y));
      cell.originSet = true;
      unitCellClickState = 1;
      break;
    case 1: {
      cell.edgeAEnd = point;
      const float dx = static_cast<float>(point.x - cell.origin.x), dy = static_cast<float>(point.y - cell.origin.y);
      if (lockAxes) {
        if (dx > dy) cell.edgeAEnd.y = cell.origin.y;
        else cell.edgeAEnd.x = cell.origin.x;
      }
      // a points to the right.
      if (dx < 0) std::swap(cell.origin, cell.edgeAEnd);
      const double ax = cell.edgeAEnd.x - cell.origin.x, ay = cell.edgeAEnd.y - cell.origin.y;
      WriteInfo(QString::asprintf("Lattice parameter A = %.2f Ang., Position (%.2fA , %.2fA)\n",
                                  std::sqrt(ax * ax + ay * ay), cell.edgeAEnd.x, cell.edgeAEnd.y));
      cell.edgeASet = true;
      unitCellClickState = 2;
      break;
    }
    default: {
      cell.edgeBEnd = point;
      const float dy = static_cast<float>(point.y - cell.origin.y), dx = static_cast<float>(point.x - cell.origin.x);
      if (lockAxes) {
        if (dx > dy) cell.edgeBEnd.y = cell.origin.y;
        else cell.edgeBEnd.x = cell.origin.x;
      }
      if (dy < 0) {
        // b points upwards; a keeps its length and direction.
        const FPoint3D old = cell.origin;
        std::swap(cell.origin, cell.edgeBEnd);
        cell.edgeAEnd.x += cell.origin.x - old.x;
        cell.edgeAEnd.y += cell.origin.y - old.y;
        cell.edgeAEnd.z += cell.origin.z - old.z;
      }
      const float ax = static_cast<float>(cell.edgeAEnd.x - cell.origin.x);
      const float ay = static_cast<float>(cell.edgeAEnd.y - cell.origin.y);
      const float bx = static_cast<float>(cell.edgeBEnd.x - cell.origin.x);
      const float by = static_cast<float>(cell.edgeBEnd.y - cell.origin.y);
      const float depth = GetViewDepth();
      cell.a = std::sqrt(ax * ax + ay * ay);
      cell.b = std::sqrt(bx * bx + by * by);
      cell.alpha = cell.beta = 90;
      const float normal = ax * by - ay * bx;
      cell.edgeC = FPoint3D(0, 0, normal > 0 ? depth : -depth);
      cell.c = depth;
      cell.gamma = std::acos((ax * bx + ay * by) / (cell.a * cell.b)) * 90.0f / std::asin(1.0f);
      // Also refused: a zero edge or b along a, which span no face.
      if (!(std::fabs(cell.gamma) >= 10) || normal == 0 || !(depth > 0)) {
        PutMessage("Unit Cell Angle is too small");
        break;
      }
      cell.cellDefined = true;
      cell.DefineVolume();
      unitCellDefined = true;
      WriteInfo(QString::asprintf("Lattice parameter B = %.2f Ang.\t Position (%.2fA , %.2fA)\nAngle = %.2f Deg.\n",
                                  cell.b, cell.edgeBEnd.x, cell.edgeBEnd.y, cell.gamma));
      WriteInfo(QString::asprintf("Lattice parameter C = %.2f Ang.\n", depth));
      unitCellClickState = 0;
      clearSelectedAtomList();
      CrystalSelectTool(kPointerTool);
      break;
    }
  }
  UpdateWindow();
}

void TSectionModel::SetUnitCellAtoms() {
  TUnitCell* cell = definedUnitCell;
  if (!cell) return;
  delete[] cell->atoms;
  cell->atoms = nullptr;
  cell->atomCount = 0;
  const float gamma = cell->gamma * static_cast<float>(Pi) / 180.0f;
  const double s = std::sin(gamma), k = std::cos(gamma);
  const double la = cell->a, lb = cell->b, lc = cell->c;

  // The active layer alone, or every layer.
  bool singleLayer = false;
  float lower = 0, upper = 0;
  if (const DepthLayer* layer = CurrentDepthLayer()) {
    if (!AskUnitCellIncludesAllLayers(window)) {
      singleLayer = true;
      lower = layer->lowerDepth;
      upper = layer->upperDepth;
    }
  }

  const FPoint3D& O = cell->origin;
  const double a[3] = {cell->edgeAEnd.x - O.x, cell->edgeAEnd.y - O.y, cell->edgeAEnd.z - O.z};
  const double b[3] = {cell->edgeBEnd.x - O.x, cell->edgeBEnd.y - O.y, cell->edgeBEnd.z - O.z};
  double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(la > 0 && lb > 0 && lc > 0 && ln > 0 && s != 0)) return;  // no cell to gather into
  for (double& x : n) x *= lc / ln;
  // The cell starts at the reference depth and reaches c along its normal:
  // when that normal points against z the cell starts from the far side, so
  // that it still covers the slab (or the layer).
  double zRef = singleLayer ? lower : O.z;
  if (n[2] < 0) zRef = singleLayer ? upper : O.z + lc;
  const double R[3] = {O.x, O.y, zRef};

  if (screenAtomCount <= 0 || !screenAtoms) {
    PutMessage("Unit Cell contains no atoms");
    return;
  }
  bool includeHidden = true;
  for (int i = 0; i < screenAtomCount; ++i)
    if (screenAtoms[i].drawingState == kDrawHidden) {
      includeHidden = TwoButtonDialog("There are Hidden Atoms. Include in the Unit Cell?", "Yes", "No", nullptr);
      break;
    }

  auto onFace = [](float x) { return std::fabs(x) < kProximityToUnity ? 0.0f : x; };
  auto inside = [&](const SAtom& atom, double f[3]) {
    if (atom.drawingState == kDrawHidden && !includeHidden) return false;
    if (!(atom.atom.occupancy > 0) || atom.drawingState == kDrawCut) return false;
    if (singleLayer && (atom.atom.z < lower || atom.atom.z > upper)) return false;
    const double d[3] = {atom.atom.x - R[0], atom.atom.y - R[1], atom.atom.z - R[2]};
    const double fa = (d[0] * a[0] + d[1] * a[1] + d[2] * a[2]) / la;
    const double fb = (d[0] * b[0] + d[1] * b[1] + d[2] * b[2]) / lb;
    const double fc = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / lc;
    float u = onFace(static_cast<float>((fa - fb * k) / (la * s * s)));
    float v = onFace(static_cast<float>((fb - fa * k) / (lb * s * s)));
    float w = onFace(static_cast<float>(fc / lc));
    // The far a and b faces belong to the next cell; the far c face folds
    // onto the near one (the crystal drops the copies that then coincide).
    if (std::fabs(1 - u) < kProximityToUnity) u = 1;
    if (std::fabs(1 - v) < kProximityToUnity) v = 1;
    if (std::fabs(1 - w) < kProximityToUnity) w = 0;
    f[0] = u, f[1] = v, f[2] = w;
    return u >= 0 && u < 1 && v >= 0 && v < 1 && w >= 0 && w < 1;
  };

  long members = 0;
  double f[3];
  for (int i = 0; i < screenAtomCount; ++i)
    if (inside(screenAtoms[i], f)) ++members;
  if (members == 0) {
    PutMessage("Unit Cell contains no atoms");
    return;
  }
  cell->atoms = new TAtom[static_cast<size_t>(members)];
  for (int i = 0; i < screenAtomCount; ++i) {
    if (!inside(screenAtoms[i], f)) continue;
    TAtom& copy = cell->atoms[cell->atomCount++];
    copy = screenAtoms[i].atom;
    copy.x = f[0];
    copy.y = f[1];
    // A thin layer sits in the middle of its cell.
    copy.z = singleLayer ? f[2] + 0.5 : f[2];
    copy.drawingState = kDrawNormal;
  }
}

void TSectionModel::DisplayDefinedUnitCell() {
  if (!definedUnitCell || !unitCellDefined) return;
  SetUnitCellAtoms();
  auto* crystal = new TCrystal(definedUnitCell);
  crystal->SetName(IsCrossSection() ? "Unit Cell From Cross-Section" : "Unit Cell From Interface");
  ClearDefinedUnitCell();
  if (!ShowDefinedCellCrystal(crystal, !IsCrossSection())) delete crystal;
}

void TSectionModel::SaveDefinedUnitCell() {
  if (!definedUnitCell || !unitCellDefined) return;
  SetUnitCellAtoms();
  std::unique_ptr<TCrystal> crystal(new TCrystal(definedUnitCell));
  crystal->SetName("Untitled");
  TFileDialogRequest request;
  request.caption = QStringLiteral("Save File");
  request.directory = StructureFolder() + QStringLiteral("/untitled.at");
  request.filter = QLatin1String(kStructureFilter);
  request.defaultSuffix = QStringLiteral("at");
  QString path = GetSaveFileName(request);
  // Cancelled: the cell stays for another try.
  if (path.isEmpty()) return;
  ClearDefinedUnitCell();
  crystal->SaveAs(path);
}

void TSectionModel::SliceDefinedUnitCell() {
  if (!definedUnitCell || !unitCellDefined) return;
  SetUnitCellAtoms();
  std::unique_ptr<TCrystal> crystal(new TCrystal(definedUnitCell));
  const long total = crystal->basisAtoms ? crystal->numBasisAtoms : 0;
  std::vector<TAtom> sorted(crystal->basisAtoms.get(), crystal->basisAtoms.get() + total);
  sortOnAscendingZ(sorted.data(), static_cast<int>(total));
  const double c = crystal->c;
  int count = ProposedSliceCount(sorted.data(), static_cast<int>(total), c);

  // Cancelled dialogs, or one slice, write nothing and leave the cell.
  QString base;
  if (!IsCrossSection() && (base = AskSliceBaseName()).isEmpty()) return;
  if (!getNumberOfSlices(static_cast<float>(c), count, nullptr) || count <= 1) return;
  if (IsCrossSection() && (base = AskSliceBaseName()).isEmpty()) return;

  TMicroscope microscope;
  microscope = gPreferenceMicroscope;
  const double t = c / count;
  const double cellLine[6] = {crystal->a, crystal->b, t, 90, 90, crystal->gamma * 180.0 / Pi};
  long written = 0;
  bool anyFile = false, failed = false;
  std::vector<TAtom> slice;
  for (int j = 0; j < count; ++j) {
    const int types = TakeSlice(sorted, c, j, t, slice);
    const int n = static_cast<int>(slice.size());
    const QString path = base + QStringLiteral("_%1.at").arg(j);
    if (!WriteSliceFile(path, slice.data(), n, types, cellLine, microscope)) {
      PutMessage(QStringLiteral("Unable to open the file %1 !").arg(path));
      failed = true;
      break;
    }
    anyFile = true;
    written += n;
  }
  if (anyFile) ClearDefinedUnitCell();
  if (!failed && written != total)
    PutMessage(QString::asprintf("There were %ld atoms that were not included in the slicing", total - written));
}
