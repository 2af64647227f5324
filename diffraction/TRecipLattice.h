#pragma once
// TRecipLattice: the reciprocal lattice of one crystal shown as a kinematical
// electron diffraction pattern (spot, ring or convergent-beam): a dense table of
// reflections with their lengths and the potential |V_g| of each, the zone axis
// and in-plane orientation, the wavelength, the display options and the state
// of mouse measurements.
//
// The table holds every (h, k, l) with |h| <= mHMax, |k| <= mKMax, |l| <= mLMax,
// h fastest and l slowest; entries beyond g-max have vg = 0. It is built in a
// separate buffer and installed only when complete, so a paint or a pick never
// meets a half-built table; nothing in the build hands control to the event loop.
//
// Ownership: the lattice owns its table, its scattering-factor block and its line
// lists, and the crystal when mOwnsCrystal is set. Crystals keep their lattice
// view as a TCrystalAttachment and delete it through the virtual destructor.
//
// The drawing, picking and measuring operations (the second half of the class)
// live in the drawing files of this folder.

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/PlaneGeometry.h"
#include "core/RGBColor.h"
#include "core/TMatrix.h"
#include "core/TObject.h"
#include "core/TVector.h"
#include "crystal/TCrystal.h"

class TMicroscope;
class QPainter;
class QWidget;

enum DiffractionPatternType : int32_t {
  kSADPattern = 0,       // selected-area spot pattern; also every lattice view
  kRingPattern = 1,      // ring (powder) pattern
  kKCBEDPattern = 2,     // kinematical convergent-beam pattern
  kUnnamedPattern = 3,   // never constructed by the program
};

struct TReflection {
  bool drawn = false;     // shown by the last drawing; only drawn entries are hit
  int16_t x = 0, y = 0;   // window position of the last drawing, pixels
  float radius = 0;       // drawn radius, pixels
  int16_t h = 0, k = 0, l = 0;
  float g = 0;            // 1/A
  float g2 = 0;           // 1/A^2
  float vg = 0;           // |V_g| in volts; 0 beyond g-max
  float intensity = 0;    // the strength the drawing used
  bool labelled = false;  // labelled by the last drawing
};

// One Kikuchi or HOLZ line as last drawn.
struct TDiffractionLine {
  TVector indices;
  Segment2D segment;
};

// The corners of the CBED image rectangle in 1/A about the display centre, y up:
// top-left, top-right, bottom-left, bottom-right (x then y each).
struct CBEDImageRect {
  double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The X-ray scattering-factor fit of one atom type:
// f_x(s) = sum a[i] exp(-b[i] s^2) + c, s = sin(theta) / lambda in 1/A.
struct TScatteringFactor {
  float a[4] = {0, 0, 0, 0};
  float b[4] = {0, 0, 0, 0};
  float c = 0;
  int16_t atomicNumber = 0;  // 0: no usable row (the type scatters nothing)
};

class TRecipLattice;

// The folder of the data files (":/Datafiles"); the scattering factors are its
// "/ScatteringFactors.txt", read once per run and shared by every lattice.
extern QString gDataFilesFolder;
// Drops the shared table so that the next lattice reads the file again.
void ForgetScatteringFactorTable();

// The option dialogs and the diffraction window sit above this library; the
// program installs them here (without a hook Edit, SetOptions and Display do
// nothing).
class TDiffractionDialogs {
 public:
  virtual ~TDiffractionDialogs() = default;
  // A diffraction window on the lattice (which it then owns), shown and listed.
  virtual void DisplayPattern(TRecipLattice* lattice) = 0;
  // The options dialog of the lattice's pattern type, modal over parent; true on OK.
  virtual bool EditPattern(TRecipLattice& lattice, QWidget* parent) = 0;
  // The reciprocal-lattice options dialog of a lattice view, modal, with its title.
  virtual void EditLatticeOptions(TRecipLattice& lattice, QWidget* parent, const QString& title) = 0;
};
void SetDiffractionDialogs(TDiffractionDialogs* dialogs);  // not owned
TDiffractionDialogs* GetDiffractionDialogs();

class TRecipLattice : public TObject, public TCrystalAttachment {
 public:
  // A table larger than this many entries is refused (g-max too large for the cell).
  static constexpr long kMaxReflections = 8000000;
  // g-max for the pattern commands and views, by type.
  static float DefaultMaxGVector(DiffractionPatternType type);

  // ---- fields
  TReflection* mPickedReflection = nullptr;  // into the table; cleared at every press
  bool mDoubleDiffraction = false;
  bool mDrawWhiteOnBlack = false;
  TVector mSelectedHOLZLine, mSelectedKikuchiLine;
  QPoint mPressPoint;
  char mName[256];
  TCrystal* mCrystal = nullptr;
  std::unique_ptr<TScatteringFactor[]> mScatteringFactors;  // one per atom type (type - 1)
  int mScatteringFactorCount = 0;
  std::unique_ptr<TReflection[]> mReflections;  // the table; null when none
  long mReflectionCount = 0;
  TReflection mFirstReflection, mSecondReflection;
  QRect mCenterHandle;
  DiffractionPatternType mPatternType = kSADPattern;
  int32_t mLabelPosition = 0;  // 0 above, 1 below, 2 left, 3 right
  TVector mXDirection;
  TVector mZoneAxis{0, 0, 1, 0};
  TVector mTiltDirection;
  double mRotationX = 0, mRotationY = 0;          // degrees, in (-360, 360)
  double mRotationTheta = 0, mRotationPhi = 0;    // degrees
  float mMaxGVector = 2.0f;                       // 1/A
  float mShortestGLength = 1e20f;                 // 1/A
  float mMinStructureFactor = 0.1f;               // V
  float mMaxStructureFactor = -1.0f;              // V
  float mDiskRadius = 0.3f;                       // mrad
  int32_t mHMax = 0, mKMax = 0, mLMax = 0;
  bool mDraggingCenter = false;
  RGBColorF mSpotColor, mLineColor, mCBEDLineColor, mTextColor, mWindowColor;
  bool mSpotColorChanged = false, mLineColorChanged = false, mCBEDLineColorChanged = false,
       mTextColorChanged = false, mWindowColorChanged = false;
  bool mFirstReflectionChosen = false, mSecondReflectionChosen = false;
  bool mDrawPartialRings = false;
  bool mIndexDiffractionSpots = false;
  bool mShowValues = false;
  bool mIncludeStructureFactors = false;
  bool mShowDSpacings = false;
  bool mDSpacingReciprocalUnits = false;
  bool mIsRingPattern = false;
  bool mDrawHOLZLines = false;
  bool mDrawKikuchiLines = false;
  bool mIncludeHOLZLines = false;
  bool mIndexKikuchiLines = false;
  bool mIndexHOLZLines = false;
  bool mZeroLayerOnly = false;
  bool mGrayScale = false;
  bool mDrawArcs = true;
  bool mDrawCenterSpot = true;
  bool mDrawRightSideCircles = true;
  bool mOrientationChanged = true;
  bool mShowZoneAxis = true;
  // Pixels at the top of the drawing covered by the window's menu bar: the
  // zone-axis line is written below them.
  int mTextTop = 0;
  bool mLockCameraLength = false, mLockDiskRadius = false;
  TMatrix mHKLToPattern;   // P: (h, k, l) -> pattern Cartesian (with the reciprocal metric)
  TMatrix mPatternToHKL;   // inverse of P
  TMatrix mRotation;       // R: the pattern rotation, kept equal to the crystal's display rotation
  TMatrix mReciprocalMetric;  // G*: inverse of the crystal's metric tensor
  TVector mScaledReciprocalMetric[3];
  float mAStar = 0, mBStar = 0, mCStar = 0;  // 1/A
  float mCosAlphaStar = 0, mCosBetaStar = 0, mCosGammaStar = 0;
  float mCellVolume = 0;                     // A^3
  float mCameraLength = 150;                 // pixels per 1/A
  float mWavelength = 0.02507934f;           // A
  float mVoltage = 200;                      // kV
  float mDoubleDiffractionLength = 100;
  float mMaxExcitationError = 0.025f;        // 1/A
  float mReciprocalPerPixel = 0;             // 1/A per pixel
  float mDiskRadiusReciprocal = 0.1f;        // 1/A
  QRectF mCBEDImageRect;
  QRectF mDisplayRect;
  QPoint mCenter{-1, -1};
  QList<TDiffractionLine> mHOLZLines, mKikuchiLines;
  // Where the last convergent-beam drawing wrote its disc and HOLZ labels
  // (window pixels); labels that would have covered others were left out.
  std::vector<QRect> mLabelBoxes;
  bool mOwnsCrystal = false;

  // ---- construction (each builds the table and loads the structure factors)
  // The pattern commands': owns the crystal when `ownsCrystal` (and then resets its
  // display rotation first).
  TRecipLattice(TCrystal* crystal, DiffractionPatternType type, bool ownsCrystal);
  // A lattice view of a window's crystal (not owned).
  TRecipLattice(TCrystal* crystal, DiffractionPatternType type);
  // Fits the pattern into a display rectangle; the crystal is not owned.
  TRecipLattice(TCrystal* crystal, QRectF& displayRect, DiffractionPatternType type);
  // A copy with a crystal copy of its own; the table is copied, not recomputed.
  explicit TRecipLattice(TRecipLattice* source);
  // A lattice of a copy of `crystal` with the settings of `source`; the table is
  // copied when the bounds agree and recomputed otherwise. The name is empty.
  TRecipLattice(TCrystal* crystal, TRecipLattice* source);
  TRecipLattice(const TRecipLattice&) = delete;
  TRecipLattice& operator=(const TRecipLattice&) = delete;
  ~TRecipLattice() override;

  // ---- reflection table
  // Rebuilds the table for the current g-max. Refuses (message, old table and
  // g-max kept, false) a g-max that is not positive or a table past kMaxReflections.
  bool ReCalculate();
  bool CreateReciprocalLattice();
  // The bounds g-max would give, and their entry count; false when refused.
  bool BoundsFor(float gMax, int32_t& hMax, int32_t& kMax, int32_t& lMax, long& count) const;
  // Index of (h, k, l) within the bounds (no check).
  long ReflectionIndex(int h, int k, int l) const {
    return (h + mHMax) + (2L * mHMax + 1) * ((k + mKMax) + (2L * mKMax + 1) * (l + mLMax));
  }
  bool HasReflection(int h, int k, int l) const {
    return mReflections && h >= -mHMax && h <= mHMax && k >= -mKMax && k <= mKMax && l >= -mLMax && l <= mLMax;
  }
  // The entry of (h, k, l); the indices must lie within the bounds.
  TReflection& reflection(int h, int k, int l) { return mReflections[ReflectionIndex(h, k, l)]; }
  bool InZone(TReflection& r);
  bool InZone(TVector axis, TReflection& r);
  int LaueZoneIndex(TVector axis, TReflection& r);
  void SetMicroscope(const TMicroscope* microscope);
  void SetName(const QString& name);
  void Display();
  QPoint Center();
  // To the owner window's status line; without one, to the program's status seam.
  void WriteInfo(const char* text);

  // ---- scattering and structure factors
  // Reads the resource once per run and parses the crystal's elements; false
  // (with a message) when the resource is missing or an atom type has no usable
  // row (Z 0, Z above 92, a type without basis atom): such types scatter nothing.
  bool LoadScatteringFactors();
  // Electron scattering factor in A of the atom type at `type` (type number - 1)
  // for g^2 in 1/A^2, damped by exp(-B g^2 / 4).
  float form(float g2, short Z, float B, int type) const;
  // Fills a new table for the current bounds and installs it when complete.
  void CalculateScatteringFactors();

  // ---- orientation and tilts
  void SetSpotPatternZoneAxis(TVector axis);
  void FindShortestGVectorInZone(TVector axis, TVector& g);
  void OrientSpotPattern(TVector g);
  void GetCurrentZoneAxis(TVector& zone);
  void SetNearestZone(TVector& zone);
  void RotateToNearestMajorZone();
  void SetXDirection(short x, short y);
  void SetDisplayRotationMatrix(TypeRotAxis axis, float angle);
  void SetZoneAxis(TVector axis);
  void Orient();
  void CalculateThetaPhiFromTiltDirection(TVector& t, double& theta, double& phi);
  void CalculateTiltDirectionFromThetaPhi(double theta, double phi, TVector& t);
  void CalculateTiltAngles(TVector& t, double& first, double& second);
  void CalculateTiltDirection(double first, double second, TVector& t);
  void CalculateTiltAngles(TVector& newZone, TVector& oldZone, double& first, double& second);
  void CalculateTiltDirection(double first, double second, TVector& zone, TVector& t);
  // The two conventions for a turn about the viewing axis: Rz(a) has rows
  // (cos, -sin, 0), (sin, cos, 0), the counter-clockwise turn of a vector;
  // RzClockwise(a) = Rz(-a) has rows (cos, sin, 0), (-sin, cos, 0).
  static TMatrix Rz(float a);
  static TMatrix RzClockwise(float a);
  static TMatrix Ry(float a);

  // ---- picking and measuring (the drawing files)
  TReflection* FindReflection(QPoint p);
  TVector FindKikuchiLine(QPoint p);
  TVector FindHOLZLine(QPoint p);
  bool InPattern(QPoint p, bool& above, bool& left);
  bool inSelectionRect(QPoint p);
  void MeasureDistance(QPoint const& p, bool);
  void MeasureAngle(QPoint const& p, bool);
  void Inquire(QPoint const&) {}
  void SetBeamsInImage(bool widen);
  void GetCBEDImageRect(CBEDImageRect& rect);
  void SnapRectToReflections(QRectF* r);
  void SnapDiskToReflection();
  void SetOptions();

  // ---- TObject
  void Draw(QPainter& painter) override;
  void Draw(QWidget*) override {}
  void Shift(short dh, short dv) override;
  void Rotate(short dx, short dy, bool aboutZ) override;
  void Rotate(double angle, TypeRotAxis axis) override;
  bool InObject(QPoint& p) override;
  bool mousePressEvent(QMouseEvent* e, int tool) override;
  bool mouseDoubleClickEvent(QMouseEvent* e, int tool) override;
  bool mouseMoveEvent(QMouseEvent* e, int tool) override;
  void mouseReleaseEvent(QMouseEvent* e, int tool) override;
  bool contextMenuEvent(QContextMenuEvent*) override { return false; }
  bool keyPressEvent(QKeyEvent*) override { return false; }
  void wheelEvent(QWheelEvent* e) override;
  void SetWindow(QWidget* w) override;
  void ChangeMagnification(double factor) override;
  double GetMagnification() override { return magnification; }
  void Edit() override;
  TObject* Copy() override;
  int DiffractionPatternKind() const override { return mPatternType; }

 private:
  void InitialiseFromCrystal(TCrystal* crystal, DiffractionPatternType type, float diskRadius);
  void CopyFrom(TRecipLattice* source, bool copyName);
  void ComputeReciprocalCell();
  void SetCenterHandle();
  // P = transpose(T R) and its inverse.
  void UpdatePatternMatrices();
  void WriteZoneAxis(const TVector& zone);
  bool mCalculating = false;  // guards the table build against re-entry
  float mTableGVector = 0;    // the g-max the installed table was built for
};
