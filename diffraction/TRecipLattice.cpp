// The reciprocal lattice: construction, copying, the reflection table and its
// bounds, zone tests and the hooks to the dialogs and windows above.

#include "diffraction/TRecipLattice.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TMicroscope.h"

namespace {

// Builds and copies the reciprocal lattice of a crystal and keeps its derived state consistent.
// Control runs one way: the metric tensor is inverted, ComputeReciprocalCell turns the cell into
// a*, b*, c* and the volume, BoundsFor turns these and g-max into index limits, and
// CreateReciprocalLattice stores the limits and has the table filled. Each step reads the fields
// left by the one before, so the order matters. A zero reciprocal length marks a missing or
// impossible cell and makes BoundsFor refuse. Dialogs and windows are reached through one shared
// hook pointer, which may be null.
TDiffractionDialogs* gDiffractionDialogs = nullptr;

const char* PatternName(DiffractionPatternType type) {
  switch (type) {
    case kSADPattern: return "SAD Pattern";
    case kRingPattern: return "Ring Pattern";
    case kKCBEDPattern: return "Kinematical CBED Pattern";
    default: return "";
  }
}

}  // namespace

// Only the pointer is stored, so the hook object must outlive its use here; passing null takes the
// hook away again.
void SetDiffractionDialogs(TDiffractionDialogs* dialogs) { gDiffractionDialogs = dialogs; }
TDiffractionDialogs* GetDiffractionDialogs() { return gDiffractionDialogs; }

float TRecipLattice::DefaultMaxGVector(DiffractionPatternType type) {
  switch (type) {
    case kSADPattern: return 2.0f;
    case kRingPattern: return 1.5f;
    case kKCBEDPattern: return 4.0f;
    default: return 3.5f;
  }
}

// ---- construction

TRecipLattice::TRecipLattice(TCrystal* crystal, DiffractionPatternType type, bool ownsCrystal) {
  mOwnsCrystal = ownsCrystal;
  // The reset must come before the initialisation, which copies disRotMatrix into mRotation.
  if (ownsCrystal && crystal) crystal->disRotMatrix = TMatrix();
  InitialiseFromCrystal(crystal, type, 0.3f);
}

TRecipLattice::TRecipLattice(TCrystal* crystal, DiffractionPatternType type) {
  InitialiseFromCrystal(crystal, type, 0.8f);
  // The shared initialisation leaves 0.1 V for spot and ring patterns and 0.01 V for the others,
  // so after this line every type of view starts at 0.01 V.
  mMinStructureFactor = (type == kSADPattern || type == kRingPattern) ? 0.01f : mMinStructureFactor;
  // The default g-max of this type is 3.5, so a table for 3.5 has normally been built already and
  // is replaced here by one for 4.0. Should 4.0 be refused, CreateReciprocalLattice puts back the
  // g-max of the installed table.
  if (type == kUnnamedPattern && mMaxGVector != 4.0f) {
    mMaxGVector = 4.0f;
    CreateReciprocalLattice();
  }
}

TRecipLattice::TRecipLattice(TCrystal* crystal, QRectF& displayRect, DiffractionPatternType type) {
  mDisplayRect = displayRect;
  InitialiseFromCrystal(crystal, type, 0.8f);
  mMinStructureFactor = 0.1f;
  mCenter = QPoint(static_cast<int>(displayRect.x() + displayRect.width() / 2),
                   static_cast<int>(displayRect.y() + displayRect.height() / 2));
  SetCenterHandle();
  const int width = static_cast<int>(displayRect.width());
  // The rectangle's width spans g-max on both sides of the centre. With g-max 2.0 and 400 pixels,
  // one pixel is 0.01 1/A and the camera length 100 pixels per 1/A. A zero width would divide by
  // zero, so the default camera length of 150 stays.
  if (width > 0) {
    mReciprocalPerPixel = 2 * mMaxGVector / static_cast<float>(width);
    mCameraLength = 1 / mReciprocalPerPixel;
  }
  magnification = 1;
}

// Shared by the constructors that start from a crystal rather than from another lattice. Callers
// override single settings afterwards, because nearly every display field is set here.
void TRecipLattice::InitialiseFromCrystal(TCrystal* crystal, DiffractionPatternType type, float diskRadius) {
  std::memset(mName, 0, sizeof mName);
  objectType = FourCC("diff");
  bounds = TRect(0, 0, 32767, 32767);
  mCrystal = crystal;
  mPatternType = type;
  mIsRingPattern = type == kRingPattern;
  mDrawArcs = mDrawCenterSpot = mDrawRightSideCircles = true;
  mCenter = QPoint(-1, -1);
  // Without a crystal the reciprocal lengths stay 0, so the table build further down is refused
  // with a message and the lattice has no reflections.
  if (crystal) {
    mReciprocalMetric = TMatrix();
    InvertMatrix(crystal->metricTensor, mReciprocalMetric);
    mRotation = crystal->disRotMatrix;
  }
  mDiskRadiusReciprocal = 0.1f;
  mMaxGVector = DefaultMaxGVector(type);
  mMinStructureFactor = (type == kSADPattern || type == kRingPattern) ? 0.1f : 0.01f;
  mDrawKikuchiLines = mIncludeHOLZLines = type == kSADPattern;
  mDrawHOLZLines = type == kKCBEDPattern || type == kUnnamedPattern;
  mShowZoneAxis = type != kRingPattern;
  // The buffer was zeroed above and the last byte is left out of the copy, so the name is
  // terminated whatever its length.
  std::strncpy(mName, PatternName(type), sizeof mName - 1);
  mZoneAxis = TVector(0, 0, 1, 0);
  mMaxExcitationError = 0.025f;
  mCameraLength = 150;
  mVoltage = 200;
  // Derived from mVoltage, which must therefore be set first.
  mWavelength = static_cast<float>(TMicroscope::WavelengthFor(mVoltage));
  mDoubleDiffractionLength = 100;
  mDiskRadius = diskRadius;
  mSpotColor = RGBColorF{0, 0, 0};
  mLineColor = type == kRingPattern ? RGBColorF{0, 0, 0} : RGBColorF{0, 65535, 0};
  mCBEDLineColor = RGBColorF{65535, 0, 0};
  mTextColor = type == kKCBEDPattern ? RGBColorF{65535, 0, 0} : RGBColorF{0, 0, 0};
  mWindowColor = RGBColorF{65535, 65535, 65535};
  mOrientationChanged = true;
  // The cell has to be known before the table, since BoundsFor divides g-max by a*, b* and c*.
  ComputeReciprocalCell();
  UpdatePatternMatrices();
  CreateReciprocalLattice();
  complete = true;
}

void TRecipLattice::ComputeReciprocalCell() {
  if (!mCrystal) return;
  const TCrystal& c = *mCrystal;
  // Row i of G* with its columns multiplied by a, b and c.
  for (int i = 0; i < 3; ++i)
    mScaledReciprocalMetric[i] = TVector(mReciprocalMetric(i, 0) * c.a, mReciprocalMetric(i, 1) * c.b,
                                         mReciprocalMetric(i, 2) * c.c, 0);
  const float ca = static_cast<float>(std::cos(c.alpha)), cb = static_cast<float>(std::cos(c.beta)),
              cg = static_cast<float>(std::cos(c.gamma));
  const float sa = static_cast<float>(std::sin(c.alpha)), sb = static_cast<float>(std::sin(c.beta)),
              sg = static_cast<float>(std::sin(c.gamma));
  const float a = static_cast<float>(c.a), b = static_cast<float>(c.b), cc = static_cast<float>(c.c);
  // The volume from the cell itself, so that a crystal whose derived values
  // were not brought up to date still gives a consistent reciprocal cell.
  const float root = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  // For right angles the root term is 1 and the volume is abc. Three angles that cannot close a
  // cell make it zero or negative, and the volume becomes 0 instead of a NaN.
  mCellVolume = root > 0 ? a * b * cc * std::sqrt(root) : 0.0f;
  // Written as a negation so that a NaN volume is caught too. The zeros stored here are what
  // BoundsFor recognises as a bad cell.
  if (!(mCellVolume > 0)) {
    mAStar = mBStar = mCStar = 0;
    mCosAlphaStar = mCosBetaStar = mCosGammaStar = 0;
    return;
  }
  // With right angles this reduces to 1/a: a = 4 A gives 0.25 1/A.
  mAStar = b * cc * sa / mCellVolume;
  mBStar = a * cc * sb / mCellVolume;
  mCStar = a * b * sg / mCellVolume;
  // The angles between the reciprocal axes. A hexagonal cell with gamma = 120 degrees gives cos
  // gamma* = (0 - (-0.5)) / 1 = 0.5, so gamma* is 60 degrees.
  mCosAlphaStar = (cb * cg - ca) / (sb * sg);
  mCosBetaStar = (ca * cg - cb) / (sa * sg);
  mCosGammaStar = (ca * cb - cg) / (sa * sb);
}

// The caller must set mCrystal first: the reciprocal cell and the bounds are worked out from this
// lattice's own crystal, not from the source's.
void TRecipLattice::CopyFrom(TRecipLattice* source, bool copyName) {
  std::memset(mName, 0, sizeof mName);
  objectType = FourCC("diff");
  bounds = source->bounds;
  if (copyName) std::memcpy(mName, source->mName, sizeof mName);
  mName[sizeof mName - 1] = 0;
  mCenter = source->mCenter;
  SetCenterHandle();
  mDrawWhiteOnBlack = source->mDrawWhiteOnBlack;
  mDoubleDiffraction = source->mDoubleDiffraction;
  mPatternType = source->mPatternType;
  mLabelPosition = source->mLabelPosition;
  mDrawPartialRings = source->mDrawPartialRings;
  mIndexDiffractionSpots = source->mIndexDiffractionSpots;
  mShowValues = source->mShowValues;
  mIncludeStructureFactors = source->mIncludeStructureFactors;
  mShowDSpacings = source->mShowDSpacings;
  mDSpacingReciprocalUnits = source->mDSpacingReciprocalUnits;
  mIsRingPattern = source->mIsRingPattern;
  mDrawHOLZLines = source->mDrawHOLZLines;
  mDrawKikuchiLines = source->mDrawKikuchiLines;
  mIncludeHOLZLines = source->mIncludeHOLZLines;
  mIndexKikuchiLines = source->mIndexKikuchiLines;
  mIndexHOLZLines = source->mIndexHOLZLines;
  mZeroLayerOnly = source->mZeroLayerOnly;
  mGrayScale = source->mGrayScale;
  mDrawArcs = source->mDrawArcs;
  mDrawCenterSpot = source->mDrawCenterSpot;
  mDrawRightSideCircles = source->mDrawRightSideCircles;
  mShowZoneAxis = source->mShowZoneAxis;
  mLockCameraLength = source->mLockCameraLength;
  mLockDiskRadius = source->mLockDiskRadius;
  mSpotColorChanged = source->mSpotColorChanged;
  mLineColorChanged = source->mLineColorChanged;
  mCBEDLineColorChanged = source->mCBEDLineColorChanged;
  mTextColorChanged = source->mTextColorChanged;
  mWindowColorChanged = source->mWindowColorChanged;
  // Measurements are not carried over; the copy starts with no reflection chosen.
  mFirstReflectionChosen = mSecondReflectionChosen = false;
  magnification = 1;

  mHKLToPattern = source->mHKLToPattern;
  mPatternToHKL = source->mPatternToHKL;
  mRotation = source->mRotation;
  mReciprocalMetric = source->mReciprocalMetric;
  mRotationX = source->mRotationX;
  mRotationY = source->mRotationY;
  mRotationTheta = source->mRotationTheta;
  mRotationPhi = source->mRotationPhi;
  mZoneAxis = source->mZoneAxis;
  mXDirection = source->mXDirection;

  mDiskRadiusReciprocal = source->mDiskRadiusReciprocal;
  mMaxGVector = source->mMaxGVector;
  mMinStructureFactor = source->mMinStructureFactor;
  mMaxStructureFactor = source->mMaxStructureFactor;
  mDiskRadius = source->mDiskRadius;
  mCameraLength = source->mCameraLength;
  mWavelength = source->mWavelength;
  mVoltage = source->mVoltage;
  mDoubleDiffractionLength = source->mDoubleDiffractionLength;
  mMaxExcitationError = source->mMaxExcitationError;
  mReciprocalPerPixel = source->mReciprocalPerPixel;
  mShortestGLength = source->mShortestGLength;
  mDisplayRect = source->mDisplayRect;
  mSpotColor = source->mSpotColor;
  mLineColor = source->mLineColor;
  mCBEDLineColor = source->mCBEDLineColor;
  mTextColor = source->mTextColor;
  mWindowColor = source->mWindowColor;
  mOrientationChanged = true;

  ComputeReciprocalCell();
  mScatteringFactorCount = source->mScatteringFactorCount;
  // The block has a single owner, so the copy needs its own array; with a count of 0 the pointer
  // stays null.
  if (mScatteringFactorCount > 0) {
    mScatteringFactors = std::make_unique<TScatteringFactor[]>(mScatteringFactorCount);
    std::copy(source->mScatteringFactors.get(), source->mScatteringFactors.get() + mScatteringFactorCount,
              mScatteringFactors.get());
  }
  // The table is copied entry by entry when this crystal gives the source's
  // bounds; another cell (a crystal handed in) gets its own table.
  int32_t h = 0, k = 0, l = 0;
  long count = 0;
  // The order of the tests matters: BoundsFor fills h, k, l and count, which the comparisons and
  // the copy below rely on. Requiring mTableGVector to equal mMaxGVector rejects a source whose
  // g-max was changed without a rebuild.
  if (source->mReflections && source->mTableGVector == mMaxGVector &&
      BoundsFor(mMaxGVector, h, k, l, count) && h == source->mHMax && k == source->mKMax && l == source->mLMax) {
    mHMax = h;
    mKMax = k;
    mLMax = l;
    mReflectionCount = count;
    mReflections = std::make_unique<TReflection[]>(count);
    std::copy(source->mReflections.get(), source->mReflections.get() + count, mReflections.get());
    mTableGVector = mMaxGVector;
  } else {
    CreateReciprocalLattice();
  }
  complete = true;
}

TRecipLattice::TRecipLattice(TRecipLattice* source) {
  // The copy owns a crystal of its own, so it outlives its source.
  std::unique_ptr<TCrystal> crystal(source->mCrystal ? new TCrystal(source->mCrystal) : nullptr);
  // The crystal is in place before CopyFrom runs, because CopyFrom reads it. A source without a
  // crystal gives a copy that owns nothing.
  mCrystal = crystal.release();
  mOwnsCrystal = mCrystal != nullptr;
  CopyFrom(source, true);
}

TRecipLattice::TRecipLattice(TCrystal* crystal, TRecipLattice* source) {
  std::unique_ptr<TCrystal> copy(crystal ? new TCrystal(crystal) : nullptr);
  mCrystal = copy.release();
  mOwnsCrystal = mCrystal != nullptr;
  if (mCrystal) {
    // Everything derived from the cell comes from the crystal handed in; the
    // orientation matrices are the source's.
    CopyFrom(source, false);
    InvertMatrix(mCrystal->metricTensor, mReciprocalMetric);
    ComputeReciprocalCell();
  } else {
    CopyFrom(source, false);
  }
}

TRecipLattice::~TRecipLattice() {
  // A crystal that was only lent to the lattice is left to its owner.
  if (mOwnsCrystal) delete mCrystal;
  mCrystal = nullptr;
}

// ---- the table

bool TRecipLattice::BoundsFor(float gMax, int32_t& hMax, int32_t& kMax, int32_t& lMax, long& count) const {
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (!(gMax > 0) || !(mAStar > 0) || !(mBStar > 0) || !(mCStar > 0)) return false;
  // For example g-max 2.0 and a* = 0.25 give trunc(8 + 1) = 9, so h runs from -9 to 9. A cubic
  // cell then has 19 x 19 x 19 = 6859 entries.
  const double h = std::trunc(gMax / mAStar + 1.0f), k = std::trunc(gMax / mBStar + 1.0f),
               l = std::trunc(gMax / mCStar + 1.0f);
  // Computed in double, so a huge g-max cannot overflow an integer before it is compared with the
  // limit. The outputs are written only on success; a refusal leaves the caller's values alone.
  const double n = (2 * h + 1) * (2 * k + 1) * (2 * l + 1);
  if (!(n <= static_cast<double>(kMaxReflections))) return false;
  hMax = static_cast<int32_t>(h);
  kMax = static_cast<int32_t>(k);
  lMax = static_cast<int32_t>(l);
  count = static_cast<long>(n);
  return true;
}

bool TRecipLattice::CreateReciprocalLattice() {
  // A call made while a build is running changes nothing and reports false.
  if (mCalculating) return false;
  int32_t h = 0, k = 0, l = 0;
  long count = 0;
  if (!BoundsFor(mMaxGVector, h, k, l, count)) {
    const float refused = mMaxGVector;
    if (!(refused > 0)) {
      PutMessage(QString::asprintf("g-max must be above 0 1/A (%g was given).", refused));
    } else if (mCellVolume > 0) {
      PutMessage(QString::asprintf("A reflection table for g-max %.2f 1/A would need more than %ld entries for this "
                                   "cell; choose a smaller g-max.",
                                   refused, kMaxReflections));
    } else {
      PutMessage("The crystal has no valid unit cell: no reflection table.");
    }
    if (mReflections) {
      mMaxGVector = mTableGVector;  // the table in use stays with its g-max
      return false;
    }
    // A first table: the largest g-max the bound allows (or none for a bad cell).
    if (mCellVolume > 0 && refused > 0) {
      const float smallest = std::min({mAStar, mBStar, mCStar});
      // Shrinks g-max by a tenth at a time until the table fits. For a cube of 100 A (a* = 0.01) a
      // request for 2.0 fails with 403^3 entries and ends after seven steps near 0.957, with 193^3
      // or about 7.2 million. The loop also stops at the smallest reciprocal length, so the bound
      // is tested once more below.
      float g = refused;
      while (g > smallest && !BoundsFor(g, h, k, l, count)) g *= 0.9f;
      if (!BoundsFor(g, h, k, l, count)) return false;
      mMaxGVector = g;
    } else {
      return false;
    }
  }
  // The limits change only once a table is accepted, because ReflectionIndex uses them to address
  // the installed one.
  mHMax = h;
  mKMax = k;
  mLMax = l;
  // The factors are loaded before the table that uses them. The result is not checked: atom types
  // without a usable row scatter nothing and the build goes on.
  LoadScatteringFactors();
  CalculateScatteringFactors();
  return true;
}

bool TRecipLattice::ReCalculate() {
  // Takes the cell lengths and angles from the crystal again, so a changed cell is reflected in
  // the new bounds.
  ComputeReciprocalCell();
  return CreateReciprocalLattice();
}

bool TRecipLattice::InZone(TReflection& r) {
  // The zone law hu + kv + lw = 0, tested exactly, which suits whole-number axes: (1, -1, 0) lies
  // in zone [110]. The overload with an axis argument allows a small tolerance for rounded
  // components.
  return r.h * mZoneAxis.x + r.k * mZoneAxis.y + r.l * mZoneAxis.z == 0;
}

bool TRecipLattice::InZone(TVector axis, TReflection& r) {
  return std::fabs(r.h * axis.x + r.k * axis.y + r.l * axis.z) < 0.0001;
}

int TRecipLattice::LaueZoneIndex(TVector axis, TReflection& r) {
  // The product numbers the layer: for axis [001] the reflection (3, 1, 1) gives 1, the
  // first-order zone, and (3, 1, 0) gives 0.
  return inear(r.h * axis.x + r.k * axis.y + r.l * axis.z);
}

void TRecipLattice::SetMicroscope(const TMicroscope* microscope) {
  if (!microscope) return;
  mWavelength = microscope->wavelength;
  mVoltage = microscope->voltage;
  // The factor 1000 brings the angle to the mrad of mDiskRadius, 0.005 becoming 5. Spot patterns
  // keep their own radius.
  if (mPatternType != kSADPattern) mDiskRadius = microscope->convergenceAngle * 1000.0f;
}

void TRecipLattice::SetName(const QString& name) {
  // Cut to 255 bytes so that the zeroed buffer keeps a terminating zero.
  const QByteArray latin = name.toLatin1().left(static_cast<int>(sizeof mName) - 1);
  std::memset(mName, 0, sizeof mName);
  std::memcpy(mName, latin.constData(), static_cast<size_t>(latin.size()));
}

void TRecipLattice::Display() {
  if (gDiffractionDialogs) gDiffractionDialogs->DisplayPattern(this);
}

QPoint TRecipLattice::Center() {
  // mCenter is an offset from the middle of the bounds, whose edges are inclusive, hence the + 1.
  // Edges 0 and 399 with an offset of -1 give 199.
  return QPoint(bounds.left + mCenter.x() + (bounds.right - bounds.left + 1) / 2,
                bounds.top + mCenter.y() + (bounds.bottom - bounds.top + 1) / 2);
}

void TRecipLattice::WriteInfo(const char* text) {
  if (TObjectWindow* owner = ObjectWindowOf(window))
    owner->WriteInfo(text);
  else
    WriteStatus(text);
}

void TRecipLattice::SetCenterHandle() {
  // QRect takes both corners as inside, so -4 to +3 makes a handle 8 pixels wide and high. Call
  // this after each change of mCenter, or the handle stays at the old place.
  mCenterHandle = QRect(QPoint(mCenter.x() - 4, mCenter.y() - 4), QPoint(mCenter.x() + 3, mCenter.y() + 3));
}

// ---- TObject

void TRecipLattice::Edit() {
  if (!gDiffractionDialogs || mPatternType == kUnnamedPattern) return;
  // The dialog's answer is not used, so the window is refreshed after a cancel too.
  gDiffractionDialogs->EditPattern(*this, window);
  UpdateWindow();
}

void TRecipLattice::SetOptions() {
  if (!gDiffractionDialogs) return;
  QString title = "Settings for Reciprocal Lattice";
  if (mCrystal && mCrystal->name[0]) title += " of " + QString::fromLatin1(mCrystal->name);
  gDiffractionDialogs->EditLatticeOptions(*this, window, title);
  UpdateWindow();
}

TObject* TRecipLattice::Copy() {
  auto* copy = new TRecipLattice(this);
  // CopyFrom does not carry the info text, so it is attached here.
  if (info) copy->SetInfo(info->text);
  copy->bounds = bounds;
  return copy;
}
