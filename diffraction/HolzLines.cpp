// HOLZ lines: Bragg lines of the higher-order Laue zones cut to the central disc.
#include "diffraction/HolzLines.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/PatternDrawMath.h"

void DrawHOLZLines(TRecipLattice& lat, QPainter& p, QRect&, TLabelPlacer* shared) {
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
  TLabelPlacer own;
  TLabelPlacer& labels = shared ? *shared : own;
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
      SetLabelSize(p, 14);
      labels.Force(TLabelPlacer::BoxOf(p, float((a.x + b.x) / 2), float((a.y + b.y) / 2), text));
    } else {
      drawLine(p, float(a.x), float(a.y), float(b.x), float(b.y), p.pen().widthF(), &lat.mCBEDLineColor);
    }
    if (lat.mIndexHOLZLines) {
      // Successive labels at 1/5 .. 4/5 of their lines keep parallel lines'
      // labels apart; where many lines cross, a label that would cover another
      // tries the other places on its line and is left out when none is free.
      SetLabelSize(p, 10);
      const int first = labelCount % 4;
      for (int tried = 0; tried < 4; ++tried) {
        const int j = (first + tried) % 4 + 1;
        const double x = a.x + j * (b.x - a.x) / 5 - stringwidth(p, text) / 2;
        const double y = a.y + j * (b.y - a.y) / 5;
        if (!labels.Take(TLabelPlacer::BoxOf(p, float(x), float(y), text))) continue;
        drawText(p, float(x), float(y), text, &lat.mCBEDLineColor, 10, false);
        break;
      }
      ++labelCount;
    }
  });
}

QString HOLZBeyondMaxGNote(TRecipLattice& lat) {
  if (!lat.mDrawHOLZLines || !lat.mHOLZLines.empty() || !lat.mCrystal || !lat.mReflections) return {};
  if (!(lat.mWavelength > 0) || !(lat.mMaxGVector > 0)) return {};
  TVector zone;
  lat.GetCurrentZoneAxis(zone);
  zone.t = 0;
  // The nearest Laue layer that holds a reflection strong enough to be drawn.
  double layer = 0;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (!(r.vg > lat.mMinStructureFactor)) return;
    const double n = std::fabs(ZoneSum(r, zone));
    if (n > 0.000001 && (layer == 0 || n < layer)) layer = n;
  });
  const double repeat = layer > 0 ? lat.mCrystal->LengthOfRealVector(zone) : 0;
  if (!(repeat > 0)) return {};
  // Height H of that layer above the zero-order one and the radius of its ring
  // on the Ewald sphere: R^2 = 2 K H - H^2.
  const double H = layer / repeat, K = 1.0 / lat.mWavelength;
  const double R = std::sqrt(std::max(0.0, 2 * K * H - H * H));
  if (!(R > lat.mMaxGVector)) return {};
  return QString::asprintf("No HOLZ lines: they lie beyond Max G (%.2f 1/A); the first-order Laue zone is at %.2f 1/A",
                           double(lat.mMaxGVector), R);
}
