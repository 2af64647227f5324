// Kikuchi lines: chords of the g-max circle along the bisectors of the
// reflections near the Ewald sphere.
#include "diffraction/KikuchiLines.h"

#include <QPainter>
#include <cmath>

#include "core/Colors.h"
#include "core/Painter.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/PatternDrawMath.h"

// Empties the line list and rebuilds it at each painting. A reflection that passes the tests has
// its chord recorded in window pixels before it is drawn.
void DrawKikuchiLines(TRecipLattice& lat, QPainter& p, QRect&) {
  SelectLabelFont(p, 7);
  const int f = LineLabelSize(lat.magnification);
  TVector zone;
  lat.GetCurrentZoneAxis(zone);
  lat.mKikuchiLines.clear();
  const TMatrix m = PatternMatrix(lat, PatternMatrixUse::Pattern);
  const double gmax = lat.mMaxGVector;
  const double L = lat.mCameraLength;
  const double cx = lat.mCenter.x(), cy = lat.mCenter.y();
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (r.h == 0 && r.k == 0 && r.l == 0) return;
    if (!lat.mIncludeHOLZLines && std::fabs(ZoneSum(r, zone)) > 0.00001) return;
    const TVector v = PatternPoint(m, r);
    const double X = float(v.x), Y = float(v.y), Z = float(v.z);
    // Height of the Ewald sphere at radius q, taken as wavelength * q^2 / 2, less the point's own
    // height Z. With wavelength 0.025, q = 0.5 and Z = 0, s is 0.003125.
    const double s = lat.mWavelength * (X * X + Y * Y) / 2.0 - Z;
    if (!(r.g2 < gmax * gmax && std::fabs(s) < lat.mMaxExcitationError && r.vg > lat.mMinStructureFactor)) return;
    Segment2D chord;
    // The line X x + Y y = (X^2 + Y^2) / 2 cuts g at its midpoint: for g = (1, 0) it is x = 0.5.
    if (!LineChordInCircle(X, Y, (X * X + Y * Y) / 2.0, gmax, 0.00001, 0.0, chord)) return;
    const FPoint a(cx + L * chord.start.x, cy - L * chord.start.y);
    const FPoint b(cx + L * chord.end.x, cy - L * chord.end.y);
    lat.mKikuchiLines.push_back(TDiffractionLine{TVector(r.h, r.k, r.l, 0), Segment2D(a, b)});
    char text[64];
    IndexText(text, sizeof text, r.h, r.k, r.l);
    // The selected line shows its index whatever mIndexKikuchiLines says, then returns so that the
    // plain colour is not drawn over it.
    if (lat.mSelectedKikuchiLine == TVector(r.h, r.k, r.l, 0)) {
      drawLine(p, float(a.x), float(a.y), float(b.x), float(b.y), 2.0f, &RGBorange);
      drawText(p, float((a.x + b.x) / 2), float((a.y + b.y) / 2), text, &RGBorange, f + 2, false);
      return;
    }
    drawLine(p, float(a.x), float(a.y), float(b.x), float(b.y), p.pen().widthF(), &lat.mLineColor);
    if (lat.mIndexKikuchiLines) {
      drawText(p, float(a.x), float(a.y), text, &lat.mTextColor, f - 1, false);
      drawText(p, float(b.x), float(b.y), text, &lat.mTextColor, f - 1, false);
    }
  });
}
