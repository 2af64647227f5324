/*
 * Makes, duplicates and re-cuts a slab of atoms seen down a zone axis, and handles its pan,
 * rotation, point conversion and messages. A constructor given a source copies the crystal, stores
 * the record and resets the view state before it calls CreateXtalXSection, which reads the depth
 * settings, display size and magnification from the object. Update makes a trial cut first, then
 * repeats those steps on the existing crystal copy and renews the reciprocal lattice. Without a
 * crystal there is view state but nothing to cut.
 */
#include "interface/TCrossSection.h"

#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"

CrossSectionViewRecord DefaultCrossSectionViewRecord(TCrystal* crystal) {
  CrossSectionViewRecord r;
  r.crystal = crystal;
  if (crystal) {
    TVector z(0, 0, 1, 0);
    r.integralDepth = r.zoneAxisLength = float(crystal->LengthOfRealVector(z));
  }
  return r;
}

// ---- construction

TCrossSection::TCrossSection() { ResetSectionState(true); }

void TCrossSection::ResetSectionState(bool construction) {
  if (construction) {
    objectType = FourCC("xsec");
    displayWidth = 880, displayHeight = 657;
    // A QRect built from two corners includes both, so 879 and 656 match the 880 by 657 display.
    displayRect = QRect(QPoint(0, 0), QPoint(879, 656));
  }
  FreeLayerList();
  currentLayer = -1;
  magnification = 1.0;
  atomSizeFactor = 0.5f;
  disRotMatrix = TMatrix();
  TransposeMatrix(disRotMatrix, abcToXYZMatrix);
}

void TCrossSection::SetNameFromRecord() {
  const TVector& z = viewRecord.zoneAxis;
  const QString source = crystal ? QString::fromLatin1(crystal->name) : QString();
  SetName(QStringLiteral("Cross-Section of %1 [%2 %3 %4]")
              .arg(source)
              .arg(inear(z.x))
              .arg(inear(z.y))
              .arg(inear(z.z)));
}

void TCrossSection::CopyElementTable(const TCrystalObject& from) {
  atomTypeCount = from.atomTypeCount;
  atomTypes.reset();
  atomTypeNumbers.reset();
  atomTypeSymbols.reset();
  if (from.atomTypes && from.atomTypes->count > 0) {
    atomTypes = std::make_unique<TAtomList>(static_cast<long>(from.atomTypes->count));
    for (int64_t i = 0; i < from.atomTypes->count; ++i) atomTypes->atoms[i] = from.atomTypes->atoms[i];
  }
  if (atomTypeCount > 0 && from.atomTypeNumbers) {
    atomTypeNumbers = std::make_unique<short[]>(atomTypeCount);
    std::copy(from.atomTypeNumbers.get(), from.atomTypeNumbers.get() + atomTypeCount, atomTypeNumbers.get());
  }
  if (atomTypeCount > 0 && from.atomTypeSymbols) {
    atomTypeSymbols = std::make_unique<char[][kTypeSymbolSize]>(atomTypeCount);
    for (int i = 0; i < atomTypeCount; ++i) {
      std::copy(from.atomTypeSymbols[i], from.atomTypeSymbols[i] + kTypeSymbolSize, atomTypeSymbols[i]);
      // The whole fixed-width symbol is copied, so the last byte is forced to zero in case the
      // source filled every place.
      atomTypeSymbols[i][kTypeSymbolSize - 1] = 0;
    }
  }
}

TCrossSection::TCrossSection(TCrystal* source, CrossSectionViewRecord& record) {
  if (source) crystal = std::make_unique<TCrystal>(source);
  sourceCrystal = crystal.get();
  viewRecord = record;
  SetNameFromRecord();
  // Must precede the cut, which fits the slab to the display size and multiplies the scale by the
  // magnification set here.
  ResetSectionState(true);
  if (!crystal) return;
  CopyElementTable(*crystal);
  TVector zone = record.zoneAxis;
  // The numbers of a plane normal become the integer direction along it; the
  // name keeps them as entered.
  if (record.viewDirectionIsHKL) {
    crystal->CalculateRealZoneFromReciprocal(zone);
    // An unusable conversion becomes the zero zone, which the cut refuses with a message, leaving
    // a section that has its crystal but no atoms.
    if (!(std::isfinite(zone.x) && std::isfinite(zone.y) && std::isfinite(zone.z))) zone = TVector(0, 0, 0, 0);
  }
  CreateXtalXSection(zone, record.width, record.height);
  CreateBonds();
}

TCrossSection::TCrossSection(TCrossSection* other) {
  if (other->crystal) crystal = std::make_unique<TCrystal>(other->crystal.get());
  sourceCrystal = crystal.get();
  viewRecord = other->viewRecord;
  viewRecord.crystal = crystal.get();
  SetName(other->name);
  ResetSectionState(true);
  std::copy(other->viewExtent, other->viewExtent + 3, viewExtent);
  // The zone that was cut is copied, not the record's, whose numbers may be those of a plane
  // normal.
  zoneAxis = other->zoneAxis;
  // Set after the reset, which puts 1.0 back, and before the cut, which uses it for the scale.
  magnification = other->magnification;
  atomSizeFactor = other->atomSizeFactor;
  modelView = other->modelView;
  latticeView = other->latticeView;
  slabScreenRect = other->slabScreenRect;
  CopyElementTable(*other);
  if (crystal) CreateXtalXSection(zoneAxis, viewExtent[0], viewExtent[1]);
  // The bond list comes from the other section, not from the crystal, so changes made to that list
  // carry over.
  if (other->bondsCreated) {
    bondList.DeleteAllBonds();
    bondList.CopyFrom(other->bondList);
    bondsCreated = true;
  }
}

TCrossSection::~TCrossSection() {
  inquiredAtom = nullptr;
  screenAtoms.reset();
  screenAtomCount = 0;
  crystal.reset();
}

bool TCrossSection::Update(CrossSectionViewRecord& record) {
  if (!crystal) return false;
  // A refused cut leaves the record, the name, the view and the layers as they
  // were: the check reads the new record's depth settings, then gives them back.
  const CrossSectionViewRecord previous = viewRecord;
  viewRecord = record;
  // The trial run tests zone, size, depth and the estimated atom count and restores the extents,
  // so after a refusal only the record has to be put back.
  if (!CreateXtalXSection(record.zoneAxis, record.width, record.height, true)) {
    viewRecord = previous;
    return false;
  }
  SetNameFromRecord();
  // Magnification returns to 1.0 before the second call, so the new slab is fitted to the display;
  // false keeps the kind and the display size.
  ResetSectionState(false);
  // The old cell was defined on atoms that are gone.
  ClearDefinedUnitCell();
  unitCellDefined = false;
  unitCellClickState = 0;
  constrainClicksToAtoms = true;
  const bool cut = CreateXtalXSection(record.zoneAxis, record.width, record.height);
  RenewLattice();
  return cut;
}

void TCrossSection::RenewLattice() {
  if (!crystal || !CrystalLatticeView(crystal.get(), false)) return;
  // The old one is kept until the new one has taken its settings.
  std::unique_ptr<TCrystalAttachment> old = std::move(crystal->recipLattice);
  // Moving the old view out leaves the crystal's slot empty, so the next call builds one for the
  // present zone; the old view is destroyed on return.
  auto* previous = dynamic_cast<TCrystalLatticeView*>(old.get());
  if (TCrystalLatticeView* fresh = CrystalLatticeView(crystal.get(), true); fresh && previous)
    fresh->TakeSettingsFrom(*previous);
}

QList<TCrystal*> TCrossSection::LatticeCrystals() {
  if (!crystal) return {};
  return {crystal.get()};
}

// ---- the view

void TCrossSection::TakeRecordStyle(SAtom& s, const TAtom& record) {
  s.atom.radius = record.radius;
  s.atom.color = record.color;
  s.atom.drawingState = record.drawingState;
  s.drawingState = record.drawingState;
}

void TCrossSection::UpdateViewAtoms() { TSectionModel::UpdateViewAtoms(); }

void TCrossSection::SetScreenPositions() {
  TSectionModel::SetScreenPositions();
  if (pasteBuffer) SetPasteBufferScreenPositions();
}

void TCrossSection::Shift(short dx, short dy) {
  Pan(dx, dy);
  TCrystalLatticeView* lattice = crystal ? CrystalLatticeView(crystal.get(), false) : nullptr;
  if (!lattice) return;
  // From where the lattice is drawn now (a lattice not yet drawn sits in the
  // middle of the display); its screen y points down.
  QPoint c = lattice->CentrePoint();
  if (c == QPoint(-1, -1)) c = QPoint(displayWidth / 2, displayHeight / 2);
  // On an 880 by 657 display an undrawn lattice starts from (440, 328), and a shift of (10, 5)
  // puts it at (450, 323).
  lattice->SetCentrePoint(c.x() + dx, c.y() - dy);
}

// Each unit of dx or dy turns the view by 0.75 degrees, so dx = 40 gives 30 degrees about y. With
// zOnly the two combine as dx - dy, so equal values cancel and no turn is set.
void TCrossSection::Rotate(short dx, short dy, bool zOnly) {
  if (zOnly) {
    const float angle = float(dx - dy) * 0.75f;
    if (angle != 0) SetDisRotMatrix(kRotZAxis, float(angle * Pi / 180.0));
  } else {
    if (dx != 0) SetDisRotMatrix(kRotYAxis, float(float(dx) * 0.75f * Pi / 180.0));
    if (dy != 0) SetDisRotMatrix(kRotXAxis, float(float(dy) * 0.75f * Pi / 180.0));
  }
  DisplayRotationChanged();
}

void TCrossSection::ResetCrossSection() { TSectionModel::ResetView(); }

FPoint3D TCrossSection::ConvertFromCrossSectionToViewPoint(FPoint3D p) {
  ModelToScreen3D(p);
  return p;
}

FPoint TCrossSection::ConvertFromCrossSectionToViewPoint(FPoint p) {
  // A flat point is taken to lie on the front face, z = 0; the depth it gets in the view is
  // dropped.
  FPoint3D q(p.x, p.y, 0);
  ModelToScreen3D(q);
  return FPoint(q.x, q.y);
}

FPoint TCrossSection::ConvertFromViewToCrossSectionPoint(FPoint p) {
  const FPoint3D q = ConvertFromViewToModelPoint(FPoint3D(p.x, p.y, 0));
  return FPoint(q.x, q.y);
}

// ---- info

void TCrossSection::WriteInfo(const char* text) {
  if (!text) return;
  if (TObjectWindow* w = ObjectWindowOf(window)) w->WriteInfo(text);
  Report(QString::fromUtf8(text) + QLatin1Char('\n'));
}

void TCrossSection::WriteInfo(const QString& text) {
  // The text is cut to 255 UTF-16 units before conversion, so a sign that takes several bytes in
  // UTF-8, such as the Angstrom, is not split.
  if (TObjectWindow* w = ObjectWindowOf(window)) {
    // The window reads its texts as UTF-8 (the Angstrom sign among them).
    w->WriteInfo(text.left(255).toUtf8().constData());
    return;
  }
  OpenLogWindow();
  Report(text + QLatin1Char('\n'));
}
