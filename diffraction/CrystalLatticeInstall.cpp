/*
 * Connects crystals and lattices to the diffraction drawing and dialogs through installed hooks.
 * One installer registers a maker whose product is both a TRecipLattice and a TCrystalLatticeView,
 * so a crystal can drive it through the view interface alone. The other registers the object that
 * opens pattern windows and picks the option dialog by pattern type. CrystalRecipLattice goes the
 * opposite way, from a crystal's view back to the full lattice.
 */
#include "diffraction/CrystalLatticeInstall.h"

#include <QWidget>
#include <cmath>

#include "app/WindowsMenu.h"
#include "crystal/TCrystalView.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/TDiffractionWindow.h"
#include "diffraction/TRecipLattice.h"

namespace {

// A spot-pattern lattice of a window's crystal, seen through the view's interface.
class TCrystalRecipLatticeView : public TRecipLattice, public TCrystalLatticeView {
 public:
  explicit TCrystalRecipLatticeView(TCrystal* crystal) : TRecipLattice(crystal, kSADPattern) {}
  using TRecipLattice::Draw;

  // The crystal's window colour fixes them: the drawing keeps them instead of
  // choosing by background brightness.
  void SetColours(const RGBColorF& first, const RGBColorF& second) override {
    mSpotColor = first;
    mSpotColorChanged = true;
    mLineColor = second;
    mLineColorChanged = true;
  }
  void SetZoneAxisLabel(bool shown) override { mShowZoneAxis = shown; }
  void SetCentrePoint(int x, int y) override { mCenter = QPoint(x, y); }
  bool HasReflectionAt(QPoint p) override { return FindReflection(p) != nullptr; }
  QPoint CentrePoint() const override { return mCenter; }
  // g2 may be null, and it is left untouched when no reflection lies at p.
  bool ReflectionAt(QPoint p, float* g2) override {
    const TReflection* r = FindReflection(p);
    if (r && g2) *g2 = r->g2;
    return r != nullptr;
  }
  void SetLatticeScale(float pixelsPerReciprocalAngstrom) override {
    // The negated comparison also turns away NaN, and isfinite turns away infinity. A locked
    // camera length ignores the request.
    if (mLockCameraLength || !(pixelsPerReciprocalAngstrom > 0) || !std::isfinite(pixelsPerReciprocalAngstrom))
      return;
    // magnification follows the ratio of new to old scale, so this must run before mCameraLength
    // is replaced: going from 50 to 100 doubles it. Without a positive old scale there is no ratio
    // and magnification stays.
    if (mCameraLength > 0) magnification *= double(pixelsPerReciprocalAngstrom) / mCameraLength;
    mCameraLength = pixelsPerReciprocalAngstrom;
  }
  void TakeSettingsFrom(TCrystalLatticeView& other) override {
    // A view of another class, or this view itself, changes nothing.
    auto* old = dynamic_cast<TCrystalRecipLatticeView*>(&other);
    if (!old || old == this) return;
    mSpotColor = old->mSpotColor, mSpotColorChanged = old->mSpotColorChanged;
    mLineColor = old->mLineColor, mLineColorChanged = old->mLineColorChanged;
    mTextColor = old->mTextColor, mTextColorChanged = old->mTextColorChanged;
    mShowZoneAxis = old->mShowZoneAxis;
    mCenter = old->mCenter;
    // Scale, lock and magnification are copied directly as one consistent set; going through
    // SetLatticeScale would rescale magnification, or do nothing on a locked lattice.
    mCameraLength = old->mCameraLength;
    mLockCameraLength = old->mLockCameraLength;
    magnification = old->magnification;
    mFirstReflection = old->mFirstReflection, mFirstReflectionChosen = old->mFirstReflectionChosen;
    mSecondReflection = old->mSecondReflection, mSecondReflectionChosen = old->mSecondReflectionChosen;
    mIndexDiffractionSpots = old->mIndexDiffractionSpots;
    mShowDSpacings = old->mShowDSpacings;
    mDrawKikuchiLines = old->mDrawKikuchiLines;
    mIncludeHOLZLines = old->mIncludeHOLZLines;
    mDrawHOLZLines = old->mDrawHOLZLines;
    mZeroLayerOnly = old->mZeroLayerOnly;
  }
  // A null target keeps the window set earlier. QRect's right and bottom are the last pixels
  // inside, so an area 200 wide from 0 passes 199. The rectangle is set before the drawing call
  // that follows.
  void Draw(QPainter& painter, QWidget* target, const QRect& area) override {
    if (target && window != target) TRecipLattice::SetWindow(target);
    SetRect(static_cast<short>(area.left()), static_cast<short>(area.top()), static_cast<short>(area.right()),
            static_cast<short>(area.bottom()));
    TRecipLattice::Draw(painter);
  }
  // Fixed-function OpenGL has no pattern drawing; the 2D view draws it.
  void Draw(QWidget*) override {}
};

// Each pattern type's dialog; a window titled with the lattice's name.
class TPatternWindows : public TDiffractionDialogs {
 public:
  // The title is read from the lattice once, here, so the name must be set beforehand, as
  // OpenCrystalDiffractionPattern does. The window gets no parent and stands on its own.
  void DisplayPattern(TRecipLattice* lattice) override {
    if (!lattice) return;
    auto* window = new TDiffractionWindow(lattice, nullptr);
    window->setWindowTitle(QString::fromLatin1(lattice->mName));
    AddWindowToWindowsMenu(window);
  }
  bool EditPattern(TRecipLattice& lattice, QWidget* parent) override {
    switch (lattice.mPatternType) {
      case kSADPattern: return RunSADPatternOptions(lattice, parent);
      case kRingPattern: return RunRingPatternOptions(lattice, parent);
      case kKCBEDPattern: return RunKCBEDPatternOptions(lattice, parent);
      // OpenCrystalDiffractionPattern takes false as a cancelled dialog and drops the lattice, so
      // an unknown pattern type opens no window.
      default: return false;
    }
  }
  void EditLatticeOptions(TRecipLattice& lattice, QWidget* parent, const QString& title) override {
    RunReciprocalPatternOptions(lattice, parent, title);
  }
};

// The result is a bare new object, which the caller has to take over.
TCrystalLatticeView* MakeLatticeView(TCrystal* crystal) {
  return crystal ? new TCrystalRecipLatticeView(crystal) : nullptr;
}

}  // namespace

void InstallCrystalLatticeMaker() { SetCrystalLatticeMaker(&MakeLatticeView); }

void InstallDiffractionWindows() {
  // Static because only its address is registered; the object has to outlive this call.
  static TPatternWindows windows;
  SetDiffractionDialogs(&windows);
}

// The stored pointer is of the view interface, which is unrelated to TRecipLattice; the dynamic
// cast crosses over through the object's actual class and gives null when that class is no
// TRecipLattice.
TRecipLattice* CrystalRecipLattice(TCrystal* crystal) {
  return crystal ? dynamic_cast<TRecipLattice*>(crystal->recipLattice.get()) : nullptr;
}
