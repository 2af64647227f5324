// HOLZ lines: Bragg lines of the higher-order Laue zones cut to the central disc.
#include "diffraction/HolzLines.h"

#include <QPainter>
#include <cmath>

#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/PatternDrawMath.h"

void DrawHOLZLines(TRecipLattice& lat, QPainter& p, QRect&) {
  if (!lat.complete) return;
  if (!lat.mReflections && (!lat.CreateReciprocalLattice() || !lat.mReflections || !lat.complete)) return;
  const TMatrix m = PatternMatrix(lat, PatternMatrixUse::HolzLines);
  TVector zone;
  lat.GetCurrentZoneAxis(zone);
  SelectLabelFont(p, 5);

  // The beam, tilted by the tilt direction of a convergent-beam pattern.
  const double K = 1.0 / lat.mWavelength;
  double tx = 0, ty = 0, Kz = K;
  if (lat.mTiltDirection.length() > 0 && lat.mCrystal) {
    const float ht = float(lat.mCrystal->LengthOfRecipVector(lat.mTiltDirection));
    const double phi = lat.mRotationPhi * Pi / 180.0, theta = lat.mRotationTheta * Pi / 180.0;
    tx = ht * std::cos(phi);
    ty = ht * std::sin(phi);
    Kz = K * std::cos(theta);
  }
  lat.mHOLZLines.clear();
  int labelCount = 0;
  const double rho = lat.mDiskRadiusReciprocal;
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  const double L = lat.mCameraLength;
  const int cx = lat.mCenter.x(), cy = lat.mCenter.y();
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (r.h == 0 && r.k == 0 && r.l == 0) return;
    if (std::fabs(ZoneSum(r, zone)) <= 0.000001) return;
    if (!(r.g2 < gmax2 && r.vg > lat.mMinStructureFactor)) return;
    const TVector v = PatternPoint(m, r);
    const double X = float(v.x), Y = float(v.y), Z = float(v.z);
    Segment2D chord;
    const double c = Z * Kz - r.g2 / 2.0 + X * tx + Y * ty;
    if (!LineChordInCircle(X, Y, c, rho, 0.0000001, 0.000001, chord)) return;
    const FPoint a(cx + inear(L * chord.start.x), cy - inear(L * chord.start.y));
    const FPoint b(cx + inear(L * chord.end.x), cy - inear(L * chord.end.y));
    lat.mHOLZLines.push_back(TDiffractionLine{TVector(r.h, r.k, r.l, 0), Segment2D(a, b)});
    char text[64];
    IndexText(text, sizeof text, r.h, r.k, r.l);
    if (lat.mSelectedHOLZLine == TVector(r.h, r.k, r.l, 0)) {
      drawLine(p, float(a.x), float(a.y), float(b.x), float(b.y), 2.0f, &RGByellow);
      drawText(p, float((a.x + b.x) / 2), float((a.y + b.y) / 2), text, &RGByellow, 14, false);
    } else {
      drawLine(p, float(a.x), float(a.y), float(b.x), float(b.y), p.pen().widthF(), &lat.mCBEDLineColor);
    }
    if (lat.mIndexHOLZLines) {
      // Successive labels at 1/5 .. 4/5 of their lines keep parallel lines' labels apart.
      const int j = labelCount % 4 + 1;
      SetLabelSize(p, 10);
      const double x = a.x + j * (b.x - a.x) / 5 - stringwidth(p, text) / 2;
      drawText(p, float(x), float(a.y + j * (b.y - a.y) / 5), text, &lat.mCBEDLineColor, 10, false);
      ++labelCount;
    }
  });
}
