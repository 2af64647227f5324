// The double-diffraction overlay of spot patterns.
#include "diffraction/PatternOverlay.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "diffraction/KikuchiLines.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/PatternDrawMath.h"

namespace {

// A beam can take part when its Bragg angle stays within the coherence length.
bool Usable(double wavelength, double g, double coherenceLength) { return wavelength * g / 2.0 <= 1.0 / coherenceLength; }

}  // namespace

// Pairs each usable drawn reflection of this lattice with each one of the other, adds their
// indices, and paints the sum where this lattice has that reflection but did not draw it. It ends
// by setting the lattice's rectangle around the painted spots.
void DrawDoubleDiffraction(QPainter& p, TRecipLattice& lat, TRecipLattice* other, float sensitivity) {
  if (!other) other = &lat;
  RGBColorF colour{(lat.mSpotColor.red + other->mSpotColor.red) / 2,
                   (lat.mSpotColor.green + other->mSpotColor.green) / 2,
                   (lat.mSpotColor.blue + other->mSpotColor.blue) / 2};
  if (lat.mDrawWhiteOnBlack) colour = RGBwhite;
  SelectLabelFont(p, 7);
  const int f = LineLabelSize(lat.magnification);
  // A sensitivity of 2 gives a threshold of 0.01, so larger values let weaker combinations
  // through.
  const double threshold = std::pow(10.0, -double(sensitivity));
  const double lambda = lat.mWavelength, D = lat.mDoubleDiffractionLength;
  const QPoint otherCentre = other->mCenter;
  int rmax = -10;
  bool anySpot = false;
  if (lat.mReflections && other->mReflections) {
    ForEachReflectionAscending(lat, [&](TReflection& pr) {
      if ((pr.h == 0 && pr.k == 0 && pr.l == 0) || pr.g2 < 0.00001f || !pr.drawn || !Usable(lambda, pr.g, D)) return;
      ForEachReflectionAscending(*other, [&](TReflection& qr) {
        if ((qr.h == 0 && qr.k == 0 && qr.l == 0) || !qr.drawn || !Usable(lambda, qr.g, D)) return;
        const int h = pr.h + qr.h, k = pr.k + qr.k, l = pr.l + qr.l;
        // Checked before the lookup, because a sum of two indices can fall outside the table.
        if (!lat.HasReflection(h, k, l)) return;
        TReflection& rr = lat.reflection(h, k, l);
        if (rr.drawn || rr.g < 0.001f || !Usable(lambda, rr.g, D)) return;
        const double x = Pi * D * rr.g;
        // sin(x)/x tends to 1 as x goes to 0; the small-x case avoids dividing 0 by 0.
        const double U = x < 0.0001 ? 1.0 : std::sin(x) / x;
        const double V = double(qr.vg) * pr.vg * std::fabs(U);
        if (V < threshold) return;
        const int R = inear(std::min(SpotRadius(V, lat.mDiskRadius, lat.mMinStructureFactor,
                                                lat.mMaxStructureFactor, lat.magnification, lat.mLockDiskRadius),
                                     1e5));
        // Updated before the return below, so a spot that rounds to nothing still counts towards
        // the rectangle.
        rmax = std::max(rmax, R);
        anySpot = true;
        if (R <= 0) return;
        // Adds the second beam's offset from its own centre to the first spot: (350, 300) and
        // (300, 260) about centre (300, 300) give (350, 260).
        const int sx = pr.x + qr.x - otherCentre.x(), sy = pr.y + qr.y - otherCentre.y();
        RGBColorF spot = colour;
        if (lat.mGrayScale) {
          const float v = GrayLevel(V, lat.mMaxStructureFactor, lat.mDrawWhiteOnBlack);
          spot = RGBColorF{v, v, v};
        }
        QRect disc(QPoint(sx - R, sy - R), QPoint(sx + R, sy + R));
        paintOval(p, &disc, &spot);
        frameOval(p, &disc, &spot, -1);
        // Several pairs can land on the same reflection. Each paints its disc, but the label is
        // written once.
        if (rr.labelled) return;
        if (lat.mIndexDiffractionSpots) {
          char text[64];
          IndexText(text, sizeof text, h, k, l);
          SetLabelSize(p, f);
          const QPoint at = SpotLabelOrigin(lat.mLabelPosition, sx, sy, R, stringwidth(p, text), f);
          drawText(p, float(at.x()), float(at.y()), text, &lat.mTextColor, f, false);
        }
        if (lat.mShowValues) {
          char text[64];
          ReflectionValueText(text, sizeof text, rr.vg, rr.g, lat.mIncludeStructureFactors, lat.mShowDSpacings,
                              lat.mDSpacingReciprocalUnits);
          SetLabelSize(p, f);
          drawText(p, float(sx - stringwidth(p, text) / 2), float(sy + R + f + 4), text, &lat.mTextColor, f, false);
        }
        rr.labelled = true;
      });
    });
  }
  const int cx = lat.mCenter.x(), cy = lat.mCenter.y();
  // Without any spot, half is -10 and the rectangle is inverted, its left edge 20 pixels to the
  // right of its right edge. With a largest radius of 20, it reaches 30 pixels each way.
  const int half = anySpot ? rmax + 10 : -10;
  lat.SetRect(short(cx - half), short(cy - half), short(cx + half), short(cy + half));
  if (lat.selected) {
    QRect mark(QPoint(cx - 4, cy - 4), QPoint(cx + 4, cy + 4));
    frameRect(p, &mark, &RGBred, -1);
  }
  QRect unused;
  // Kikuchi lines are painted last, so they lie over the added spots.
  if (lat.mDrawKikuchiLines) DrawKikuchiLines(lat, p, unused);
}
