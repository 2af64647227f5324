#pragma once
// The cross-section (kind "xsec"): a slab W wide, H high and D deep cut out of
// a crystal and seen down a zone axis. It keeps a private copy of the crystal
// and regenerates its atoms from the copy whenever its geometry changes; it
// never refers back to the crystal it was cut from.
//
// Slab coordinates (Angstrom, right-handed): x across the view from 0 to W,
// y along the shortest g-vector of the zone from -H/2 to H/2, z along the zone
// axis from 0 to D. The atom records (viewAtoms) hold slab positions, one
// screen atom per record.

#include <QString>
#include <cstdint>
#include <memory>

#include "core/TAtom.h"
#include "core/TMatrix.h"
#include "crystal/TCrystalViewSource.h"
#include "interface/CrossSectionViewRecord.h"
#include "interface/TSectionModel.h"

class TCrystal;

class TCrossSection : public TSectionModel {
 public:
  // A cut that would hold more atoms than this is refused before anything is
  // allocated.
  static constexpr int64_t kMaxAtoms = 2000000;

  CrossSectionViewRecord viewRecord;  // its crystal is the source crystal
  std::unique_ptr<TCrystal> crystal;  // private deep copy of the source
  // The copy (kept under this name for the code that reads the cross-section's
  // crystal); null for a cross-section made without a crystal.
  TCrystal* sourceCrystal = nullptr;
  double latticeOffset[3] = {0, 0, 0};  // slab coordinates of the fractional origin
  TVector zoneAxis{0, 0, 1, 0};         // the [uvw] the atoms were generated for
  float cellRange[6] = {0, 0, 0, 0, 0, 0};  // lowest a, b, c cell index, then highest
  TMatrix slabToFractional;  // slab position -> fractional; slab direction -> [uvw]
  TMatrix slabNormalToHKL;   // slab-frame plane normal -> proportional (hkl)
  FRect slabScreenRect;  // the slab's screen rectangle when it was cut
  bool depthIsWholeRepeats = false;  // D is n times the repeat distance of the zone

  // An empty cross-section without crystal or atoms.
  TCrossSection();
  // Cuts the slab that the record describes out of a copy of the source.
  TCrossSection(TCrystal* source, CrossSectionViewRecord& record);
  // A duplicate regenerated from the other's crystal copy (its edits are not kept).
  explicit TCrossSection(TCrossSection* other);
  ~TCrossSection() override;
  TObject* Copy() override { return new TCrossSection(this); }
  SourceKind ViewSourceKind() const override { return kCrossSectionView; }
  void SetAtoms(const TAtom* atoms, int count) { SetViewFrameAtoms(*this, atoms, count); }

  // Rebuilds in place from an edited record (the zone taken as [uvw]); false,
  // with a message, when the cut is refused. The cell defined on the old atoms
  // goes, clicks snap to atoms again, and a reciprocal lattice of the copy is
  // made anew for the new zone, shown as the old one was.
  bool Update(CrossSectionViewRecord& record);

  // ---- the cut
  // Regenerates the atoms for the zone [uvw], W and H (the depth from
  // viewRecord). Refused with a message, atoms and view unchanged: no
  // g-vector, a zero zone, W, H or D not positive, more than kMaxAtoms atoms.
  // With checkOnly nothing is cut: true when the cut would be made (the
  // refusals are said as usual).
  bool CreateXtalXSection(TVector zone, float width, float height, bool checkOnly = false);
  // The slab frame of the zone and its shortest g-vector: M = R0 T^-1, X, Y.
  void SetXtalToXSection(TVector& zone, TVector& g, TMatrix& M, TVector& X, TVector& Y);
  // The depth D (viewExtent[2]) and the cell range; false when D is not positive.
  bool SetFieldOfViewAxes(TVector& zone, TMatrix& M);
  // Room for `count` atom records and screen atoms; arrays that hold them
  // without wasting much are kept, else new ones take their place.
  void CreateCrossSectionViewAtoms(int count);

  // ---- the view
  void UpdateViewAtoms() override;
  void SetScreenPositions() override;
  // The pan; the copy's reciprocal lattice moves with the atoms.
  void Shift(short dx, short dy) override;
  void Shift(QPoint const& at, float dx, float dy) override { Shift(short(dx), short(dy)); }
  void Rotate(short dx, short dy, bool zOnly) override;
  using TSectionModel::Rotate;
  void ResetCrossSection();
  void ResetView() override { ResetCrossSection(); }
  FPoint3D ConvertFromCrossSectionToViewPoint(FPoint3D p);
  FPoint3D ConvertFromViewToCrossSectionPoint(FPoint3D p) { return ConvertFromViewToModelPoint(p); }
  FPoint ConvertFromCrossSectionToViewPoint(FPoint p);
  FPoint ConvertFromViewToCrossSectionPoint(FPoint p);
  FPoint3D ConvertFromCrystalObjectToViewPoint(FPoint3D p) override { return ConvertFromCrossSectionToViewPoint(p); }
  FPoint3D ConvertFromViewToCrystalObjectPoint(FPoint3D p) override { return ConvertFromViewToCrossSectionPoint(p); }
  void ScreenToCrossSection(FPoint& p) const { ScreenToModel(p); }
  void CrossSectionToScreen(FPoint& p) const { ModelToScreen(p); }
  QList<TCrystal*> LatticeCrystals() override;

  // ---- drawing
  using TCrystalObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
  void UpdateAtomStyles() override;
  void CreateBonds() override;
  void DrawBonds() override {}

  // ---- XYZ files: symbol and position of every atom shown, in screen-atom
  // order. SaveAsXYZFile writes the view positions about the slab centre,
  // SaveViewAsXYZFile about the centre of the box of the atoms written. False,
  // with a message, when the file cannot be written.
  bool SaveAsXYZFile(const QString& path);
  bool SaveViewAsXYZFile(const QString& path);

  // To the window's info display when there is a window, and to the log.
  void WriteInfo(const char* text) override;
  // To the window's info display only when there is a window, else to the log.
  void WriteInfo(const QString& text) override;

  // The pointer (also the hand with Option), add-atom and delete-atom presses.
  bool mousePressEvent(QMouseEvent* event, int tool) override;

  // An atom on the back face z = D of a slab whose depth is whole repeats of
  // the zone: its copy on the front face z = 0 already stands for it.
  bool RepeatsFrontFace(const SAtom& atom) override;

  // The crystal copy and the map from slab directions into its lattice.
  TCrystal* LatticeOfAtom(const SAtom& atom, TMatrix& modelToFractional) override {
    if (!crystal) return nullptr;
    modelToFractional = slabToFractional;
    return crystal.get();
  }

 protected:
  void TakeRecordStyle(SAtom& s, const TAtom& record) override;

 private:
  void RenewLattice();
  // Construction steps shared by the constructors and Update.
  // Kind, display size (construction only), layers, magnification, atom size, rotation.
  void ResetSectionState(bool construction);
  void SetNameFromRecord();
  void CopyElementTable(const TCrystalObject& from);
};
