#include "diffraction/CrystalLatticeInstall.h"

#include <QWidget>

#include "crystal/TCrystalView.h"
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
  void Draw(QPainter& painter, QWidget* target, const QRect& area) override {
    if (target && window != target) TRecipLattice::SetWindow(target);
    SetRect(static_cast<short>(area.left()), static_cast<short>(area.top()), static_cast<short>(area.right()),
            static_cast<short>(area.bottom()));
    TRecipLattice::Draw(painter);
  }
  // Fixed-function OpenGL has no pattern drawing; the 2D view draws it.
  void Draw(QWidget*) override {}
};

TCrystalLatticeView* MakeLatticeView(TCrystal* crystal) {
  return crystal ? new TCrystalRecipLatticeView(crystal) : nullptr;
}

}  // namespace

void InstallCrystalLatticeMaker() { SetCrystalLatticeMaker(&MakeLatticeView); }

TRecipLattice* CrystalRecipLattice(TCrystal* crystal) {
  return crystal ? dynamic_cast<TRecipLattice*>(crystal->recipLattice.get()) : nullptr;
}
