// TRecipLattice painting: spot, ring and convergent-beam patterns with their
// labels, written back into the reflection table for the mouse and the overlay.
#include "diffraction/PatternDraw.h"

#include <QFont>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TObjectWindow.h"
#include "diffraction/HolzLines.h"
#include "diffraction/KikuchiLines.h"
#include "diffraction/PatternDrawMath.h"
#include "diffraction/TDiffractionWindow.h"

bool gPatternDarkMode = false;

namespace {

constexpr int kLabelSize = 64;

// Without a crystal the result is a default-constructed TMatrix.
TMatrix CrystalViewOrientation(TCrystal* crystal) {
  TMatrix out;
  if (crystal) TransposeMatrix(crystal->tMatrix * crystal->disRotMatrix, out);
  return out;
}

// Unchosen colours follow the background outside diffraction windows.
void AdaptColoursToBackground(TRecipLattice& lat, bool dark) {
  const RGBColorF& ink = dark ? RGBwhite : RGBblack;
  if (!lat.mSpotColorChanged) lat.mSpotColor = ink;
  if (!lat.mLineColorChanged) lat.mLineColor = lat.mIsRingPattern ? ink : RGBgreen;
  if (!lat.mCBEDLineColorChanged) lat.mCBEDLineColor = RGBred;
  if (!lat.mTextColorChanged) lat.mTextColor = ink;
  if (!lat.mWindowColorChanged) lat.mWindowColor = dark ? RGBblack : RGBwhite;
}

// The drawing area comes before the window because it may be only a part of it; a lattice with
// neither falls back on its own bounds.
QRect DrawingRectangle(TRecipLattice& lat) {
  if (lat.drawingArea) return lat.drawingArea->rect();
  if (lat.window) return lat.window->rect();
  return lat.bounds.toQRect();
}

// QRect takes both corners as inside, so the side is 2 * half + 1 pixels (9 for half = 4) and the
// centre pixel is exactly in the middle.
QRect Square(int cx, int cy, int half) { return QRect(QPoint(cx - half, cy - half), QPoint(cx + half, cy + half)); }

void SetSquareBounds(TRecipLattice& lat, int cx, int cy, int half) {
  lat.SetRect(short(cx - half), short(cy - half), short(cx + half), short(cy + half));
}

// The size is set before the text is measured; otherwise the width would be that of the previous
// font and the label off centre.
void DrawCentredText(QPainter& p, int x, int y, const char* text, const RGBColorF* colour, int size) {
  SetLabelSize(p, size);
  drawText(p, float(x - stringwidth(p, text) / 2), float(y), text, colour, size, false);
}

// Values that TRecipLattice::Draw works out once per painting for the pattern drawers: m maps
// indices to 1/A, L turns 1/A into pixels around (cx, cy), and t is the label point size.
struct Frame {
  TMatrix m;
  float L = 0;
  int cx = 0, cy = 0;
  TVector zone;
  int t = 5;
  RGBColorF spot;
};

void DrawValueLabel(TRecipLattice& lat, QPainter& p, const TReflection& r, int x, int baseline, int size) {
  char text[kLabelSize];
  ReflectionValueText(text, kLabelSize, r.vg, r.g, lat.mIncludeStructureFactors, lat.mShowDSpacings,
                      lat.mDSpacingReciprocalUnits);
  DrawCentredText(p, x, baseline, text, &lat.mTextColor, size);
}

RGBColorF StrengthColour(TRecipLattice& lat, double strength, const RGBColorF& plain) {
  if (!lat.mGrayScale) return plain;
  const float v = GrayLevel(strength, lat.mMaxStructureFactor, lat.mDrawWhiteOnBlack);
  return RGBColorF{v, v, v};
}

// Clears the drawn and labelled flags of each reflection before testing it, so that nothing from
// an earlier painting survives, then writes position, radius and intensity back for those that
// pass.
void DrawSpotPattern(TRecipLattice& lat, QPainter& p, const Frame& f) {
  const double K = 1.0 / lat.mWavelength;
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  double largestG = 0;
  int rmax = -10;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    r.drawn = false;
    r.labelled = false;
    if (lat.mZeroLayerOnly && inear(ZoneSum(r, f.zone)) != 0) return;
    if (!(r.g2 < gmax2)) return;
    const TVector v = PatternPoint(f.m, r);
    // The Ewald sphere has radius K and its centre at (0, 0, K), so s is the point's distance from
    // that centre less K. In the zero layer the parabola wavelength * g^2 / 2 stands in for it:
    // with wavelength 0.025 (K = 40) and v = (1, 0, 0) the two give 0.0125 and about 0.012498.
    const double s = lat.mZeroLayerOnly ? lat.mWavelength * r.g2 / 2.0
                                        : std::fabs(std::sqrt(v.x * v.x + v.y * v.y + (v.z - K) * (v.z - K)) - K);
    if (!(s < lat.mMaxExcitationError && r.vg > lat.mMinStructureFactor)) return;
    const double radius = SpotRadius(r.vg, lat.mDiskRadius, lat.mMinStructureFactor, lat.mMaxStructureFactor,
                                     lat.magnification, lat.mLockDiskRadius);
    if (r.g2 == 0.0f) lat.mDiskRadiusReciprocal = float(radius);
    // The cap keeps a huge radius within the range of int. A spot whose radius rounds to 0 is
    // skipped before it is marked as drawn.
    const int ri = inear(std::min(radius, 1e6));
    if (ri <= 0) return;
    const double projected = f.L * std::hypot(v.x, v.y);
    // The scale comes from the longest g accepted so far: g = 0.5 projected onto 100 pixels gives
    // 0.005 per pixel. A g along the beam projects to 0 and must not become the divisor.
    if (r.g > largestG && projected > 0) {
      largestG = r.g;
      lat.mReciprocalPerPixel = float(r.g / projected);
    }
    const double a = SpotAttenuation(s, lat.mMaxExcitationError);
    r.intensity = float(r.vg * a);
    r.drawn = true;
    r.x = PixelCoordinate(f.cx + f.L * v.x);
    r.y = PixelCoordinate(f.cy - f.L * v.y);
    // The excitation error shrinks the disc: ri = 6 with a = 0.5 gives R = 3. R may round to 0
    // here, and the spot still counts as drawn.
    const int R = inear(a * ri);
    r.radius = float(R);
    rmax = std::max(rmax, R);
    // The grey follows the attenuated intensity, so a spot far from the sphere differs in shade as
    // well as in size; ring and convergent-beam patterns use vg itself.
    const RGBColorF colour = StrengthColour(lat, r.intensity, f.spot);
    QRect disc = Square(r.x, r.y, R);
    paintOval(p, &disc, &colour);
    frameOval(p, &disc, &colour, -1);
    if (lat.mIndexDiffractionSpots) {
      r.labelled = true;
      char text[kLabelSize];
      IndexText(text, kLabelSize, r.h, r.k, r.l);
      SetLabelSize(p, f.t);
      const QPoint at = SpotLabelOrigin(lat.mLabelPosition, r.x, r.y, R, stringwidth(p, text), f.t);
      drawText(p, float(at.x()), float(at.y()), text, &lat.mTextColor, f.t, false);
    }
    if (lat.mShowValues) {
      r.labelled = true;
      DrawValueLabel(lat, p, r, r.x, r.y + R + f.t + 4, f.t);
    }
  });
  QRect unused;
  if (lat.mDrawKikuchiLines) DrawKikuchiLines(lat, p, unused);
  if (lat.selected) {
    QRect mark = Square(f.cx, f.cy, 4);
    frameRect(p, &mark, &RGBred, -1);
  }
  // rmax starts at -10, so with no spot drawn it cancels the margin of 10 and the bounds are just
  // the g-max circle.
  SetSquareBounds(lat, f.cx, f.cy, inear(lat.mMaxGVector * f.L + rmax + 10));
}

// Rings depend on |g| alone, so neither the pattern matrix nor the zone is used and one scale, 1 /
// L, holds for the whole pattern. The descending walk decides which indices label a ring: where
// [0,0,1] and [0,0,-1] share a radius, [0,0,1] comes first and is the one written.
void DrawRingPattern(TRecipLattice& lat, QPainter& p, const Frame& f) {
  lat.mReciprocalPerPixel = 1.0f / f.L;
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  std::vector<int> drawnRadii;
  ForEachReflectionDescending(lat, [&](TReflection& r) {
    if (!(r.g2 < gmax2)) {
      r.drawn = false;
      return;
    }
    // The centre is recorded with radius 4 even when its spot is not painted. It is handled before
    // the structure factor test, which therefore cannot remove it.
    if (r.g2 == 0.0f) {
      r.drawn = true;
      r.x = PixelCoordinate(f.cx);
      r.y = PixelCoordinate(f.cy);
      r.radius = 4;
      QRect square = Square(f.cx, f.cy, 4);
      if (lat.mDrawCenterSpot) paintRect(p, &square, &RGBgreen);
      if (lat.selected) frameRect(p, &square, &RGBred, -1);
      return;
    }
    if (!(r.vg > lat.mMinStructureFactor)) {
      r.drawn = false;
      return;
    }
    const int radius = inear(std::min(double(r.g) * f.L, 1e6));
    r.radius = float(radius);
    r.intensity = r.vg;
    // Rings are compared by whole pixel radius: 99.6 and 100.3 both round to 100, so the second
    // adds neither a ring nor a label on top of the first.
    if (std::find(drawnRadii.begin(), drawnRadii.end(), radius) != drawnRadii.end()) return;
    const RGBColorF colour = StrengthColour(lat, r.vg, lat.mLineColor);
    QRect ring = Square(f.cx, f.cy, radius);
    int labelShift = 0;
    // The two arcs leave gaps of 30 degrees around 90 and 270, at the top and bottom of the ring,
    // where the centred labels go.
    if (lat.mDrawPartialRings && lat.mDrawArcs) {
      frameArc(p, &ring, 75, -75, &colour, -1);
      frameArc(p, &ring, 105, 255, &colour, -1);
    } else if (lat.mDrawPartialRings) {
      // A half ring ends at the top and bottom, so its labels move 30 pixels towards the side
      // without an arc.
      frameArc(p, &ring, 90, lat.mDrawRightSideCircles ? -90 : 270, &colour, -1);
      labelShift = lat.mDrawRightSideCircles ? -30 : 30;
    } else {
      frameOval(p, &ring, &colour, -1);
    }
    if (lat.mIndexDiffractionSpots) {
      char text[kLabelSize];
      IndexText(text, kLabelSize, r.h, r.k, r.l);
      DrawCentredText(p, f.cx + labelShift, f.cy - radius + 6, text, &lat.mTextColor, f.t);
    }
    if (lat.mShowValues) DrawValueLabel(lat, p, r, f.cx + labelShift, f.cy + radius + 2, f.t);
    r.drawn = true;
    r.x = PixelCoordinate(f.cx);
    r.y = PixelCoordinate(f.cy);
    drawnRadii.push_back(radius);
  });
  // With no ring drawn, -20 + 10 gives a half-size of -10, so the left edge lies to the right of
  // the right edge.
  const int largest = drawnRadii.empty() ? -20 : *std::max_element(drawnRadii.begin(), drawnRadii.end());
  SetSquareBounds(lat, f.cx, f.cy, largest + 10);
}

void DrawConvergentBeamPattern(TRecipLattice& lat, QPainter& p, const Frame& f) {
  // Clamping comes first because converting a double beyond the range of int is undefined. The
  // radius is then truncated, not rounded: 24.7 becomes 24.
  const int rd = int16_t(int(std::clamp(double(lat.mDiskRadiusReciprocal) * f.L, -32768.0, 32767.0)));
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  const double rho = lat.mDiskRadiusReciprocal;
  double largestG = 0;
  // Labels go on after every disc, or the next disc would cover them.
  std::vector<TReflection*> labelled;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    r.drawn = false;
    r.labelled = false;
    // Discs come from the zero layer only; higher-order zones enter this pattern through the HOLZ
    // lines.
    if (inear(ZoneSum(r, f.zone)) != 0 || !(r.g2 < gmax2)) return;
    const TVector v = PatternPoint(f.m, r);
    const double q = std::hypot(v.x, v.y);
    const double s = DiscExcitationError(lat.mWavelength, q, rho, v.z);
    if (!(s < lat.mMaxExcitationError) || !(r.vg > lat.mMinStructureFactor)) return;
    if (r.g > largestG && q > 0) {
      largestG = r.g;
      lat.mReciprocalPerPixel = float(r.g / (f.L * q));
    }
    r.intensity = r.vg;
    r.drawn = true;
    r.x = PixelCoordinate(f.cx + f.L * v.x);
    r.y = PixelCoordinate(f.cy - f.L * v.y);
    r.radius = float(rd);
    // Both corners count as inside, so the -1 makes the disc 2 * rd pixels wide: 20 for rd = 10.
    QRect disc(QPoint(r.x - rd, r.y - rd), QPoint(r.x + rd - 1, r.y + rd - 1));
    const RGBColorF colour = StrengthColour(lat, r.vg, f.spot);
    if (!lat.mGrayScale) frameOval(p, &disc, &colour, -1);
    paintOval(p, &disc, &colour);
    // The central disc is drawn but gets no index or value, which leaves it free for the lines
    // drawn inside it.
    if (r.g2 == 0.0f) return;
    // These pointers lead into the reflection table, so the table must not be rebuilt before the
    // label loop below has finished.
    if (lat.mIndexDiffractionSpots || lat.mShowValues) labelled.push_back(&r);
  });
  QRect unused;
  TLabelPlacer placer;
  if (lat.mDrawKikuchiLines) DrawKikuchiLines(lat, p, unused);
  // The HOLZ labels use the placer before the disc labels do, so where the two collide it is the
  // disc label that gives way.
  if (lat.mDrawHOLZLines) DrawHOLZLines(lat, p, unused, &placer);
  // Disc labels, thinned: one that would cover a label already written is left out.
  for (TReflection* r : labelled) {
    if (lat.mIndexDiffractionSpots) {
      char text[kLabelSize];
      IndexText(text, kLabelSize, r->h, r->k, r->l);
      SetLabelSize(p, f.t);
      const int x = r->x - stringwidth(p, text) / 2;
      // The box is measured at the same x, baseline and font size as the text drawn below it;
      // change one and the other must follow. Index and value are placed separately, so a disc may
      // show just one of them.
      if (placer.Take(TLabelPlacer::BoxOf(p, float(x), float(r->y - 4), text))) {
        r->labelled = true;
        DrawCentredText(p, r->x, r->y - 4, text, &lat.mTextColor, f.t);
      }
    }
    if (lat.mShowValues) {
      char text[kLabelSize];
      ReflectionValueText(text, kLabelSize, r->vg, r->g, lat.mIncludeStructureFactors, lat.mShowDSpacings,
                          lat.mDSpacingReciprocalUnits);
      SetLabelSize(p, f.t);
      const int x = r->x - stringwidth(p, text) / 2;
      if (placer.Take(TLabelPlacer::BoxOf(p, float(x), float(r->y + f.t + 4), text))) {
        r->labelled = true;
        DrawValueLabel(lat, p, *r, r->x, r->y + f.t + 4, f.t);
      }
    }
  }
  lat.mLabelBoxes = placer.Boxes();
  const QString note = HOLZBeyondMaxGNote(lat);
  if (!note.isEmpty()) {
    const QByteArray text = note.toUtf8();
    // The baseline of 38 puts the note under the zone-axis label, whose baseline is 20 with the
    // same mTextTop shift.
    drawText(p, 10, float(38 + std::max(0, lat.mTextTop)), text.constData(), &lat.mCBEDLineColor, 11, false);
  }
  if (lat.selected) {
    QRect mark(QPoint(f.cx - 4, f.cy - 4), QPoint(f.cx + 3, f.cy + 3));
    frameRect(p, &mark, &RGBred, -1);
  }
  SetSquareBounds(lat, f.cx, f.cy, inear(lat.mMaxGVector * f.L + rd + 10));
}

}  // namespace

// Picks the orientation, then multiplies by the reciprocal metric, which stands on the right and
// so acts on the indices first. A lattice that owns its crystal or has no window keeps
// mHKLToPattern, except for Image. With a shared crystal in a "DfrW" window, Pattern takes the
// crystal's view while HolzLines stays with mHKLToPattern.
TMatrix PatternMatrix(TRecipLattice& lat, PatternMatrixUse use) {
  TMatrix orientation = lat.mHKLToPattern;
  const uint32_t kind = WindowKindOf(lat.window);
  if (use == PatternMatrixUse::Image) {
    orientation = CrystalViewOrientation(lat.mCrystal);
  } else if (!lat.mOwnsCrystal && lat.window) {
    // The crystal's view follows its window's rotations; the crystal keeps no
    // separate view matrix, so every window kind takes the same transpose.
    const bool fromCrystal = use == PatternMatrixUse::Pattern
                                 ? kind != FourCC("IntW")
                                 : (kind == FourCC("CryW") || kind == FourCC("CrsW") || kind == FourCC("MPWn"));
    if (fromCrystal) orientation = CrystalViewOrientation(lat.mCrystal);
  }
  return orientation * lat.mReciprocalMetric;
}

// Limits are tested before the conversion, so 1e9 gives 32767. The negated comparison also catches
// NaN, which gives -32768.
int16_t PixelCoordinate(double v) {
  if (!(v > -32768.0)) return -32768;
  if (!(v < 32767.0)) return 32767;
  return int16_t(inear(v));
}

QRect CenterHandleAround(QPoint c) { return QRect(QPoint(c.x() - 4, c.y() - 4), QPoint(c.x() + 3, c.y() + 3)); }

void RepaintOwner(TRecipLattice& lat) {
  if (TObjectWindow* w = ObjectWindowOf(lat.window))
    w->DoUpdate();
  else if (lat.window)
    lat.window->update();
}

void SelectLabelFont(QPainter& painter, int pointSize) {
  QFont font = painter.font();
  font.setFamily(QStringLiteral("monaco"));
  font.setPointSize(pointSize);
  painter.setFont(font);
  painter.setLayoutDirection(Qt::LeftToRight);
}

// Changes only size and weight, so the family set by SelectLabelFont stays in force.
void SetLabelSize(QPainter& painter, int pointSize) {
  QFont font = painter.font();
  font.setPointSize(pointSize);
  font.setBold(false);
  painter.setFont(font);
}

// Text is placed by its baseline, so the box starts one ascent above it: baseline 100 with ascent
// 9 and height 12 covers rows 91 to 102. The painter must already have the label's font.
QRect TLabelPlacer::BoxOf(QPainter& painter, float x, float baseline, const char* text) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int width = metrics.horizontalAdvance(QString::fromUtf8(text ? text : ""));
  return QRect(int(x), int(baseline) - metrics.ascent(), width, metrics.height());
}

// Taken boxes are stored one pixel larger on each side, so labels that merely touch also collide:
// after a box over columns 10 to 29, one in the same rows fits from column 31. A refused box is
// not recorded.
bool TLabelPlacer::Take(const QRect& box) {
  for (const QRect& taken : mTaken)
    if (taken.intersects(box)) return false;
  Force(box);
  return true;
}

void IndexText(char* out, int size, int h, int k, int l) { std::snprintf(out, size_t(size), "[%d,%d,%d]", h, k, l); }

void ZoneAxisText(TRecipLattice& lat, char* text, int size) {
  const TVector& z0 = lat.mZoneAxis;
  if (lat.mRotationX != 0.0 || lat.mRotationY != 0.0) {
    TVector z;
    lat.GetCurrentZoneAxis(z);
    std::snprintf(text, size_t(size), "[%.2f,%.2f,%.2f] rotX = %.2f, rotY = %.2f; starting at [%d,%d,%d]", z.x, z.y,
                  z.z, lat.mRotationX, lat.mRotationY, inear(z0.x), inear(z0.y), inear(z0.z));
  } else {
    std::snprintf(text, size_t(size), "[%d,%d,%d]", inear(z0.x), inear(z0.y), inear(z0.z));
  }
}

void DrawZoneAxis(TRecipLattice& lat, QPainter& p) {
  char text[256];
  ZoneAxisText(lat, text, sizeof text);
  drawText(p, 10, float(20 + std::max(0, lat.mTextTop)), text, lat.mDrawWhiteOnBlack ? &RGBwhite : &RGBblack, 12,
           false);
}

// Works from the positions and radii stored by the last painting, so it needs one to have run and
// does not follow a centre moved since then.
void Redraw(TRecipLattice& lat, QPainter& p) {
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (!r.drawn) return;
    RGBColorF colour = lat.mSpotColor;
    if (lat.mPatternType == kRingPattern) {
      colour = lat.mLineColor;
    } else if (lat.mGrayScale && lat.mMaxStructureFactor > 0) {
      const float v = float(std::min(1.0, double(r.vg) / lat.mMaxStructureFactor) * 41120.0);
      colour = RGBColorF{v, v, v};
    }
    QRect circle = Square(r.x, r.y, inear(r.radius));
    frameOval(p, &circle, &colour, -1);
  });
}

void GetHKLTtoImageXYMatrix(TRecipLattice& lat, TMatrix& m) {
  m = lat.mHKLToPattern * lat.mReciprocalMetric;
  // Scaling must come before the centre is written into column 3, or the centre would be scaled
  // too. The sign change then covers only columns 0 to 2 of row 1: with L = 200 and centre y =
  // 300, a pattern Y of 0.5 lands at 300 - 100 = 200.
  m *= double(lat.mCameraLength);
  m(0, 3) = lat.mCenter.x();
  m(1, 3) = lat.mCenter.y();
  for (int j = 0; j < 3; ++j) m(1, j) = -m(1, j);
}

// Settles colours, table, scale and centre in that order, then hands a Frame to the drawer of the
// pattern type; a type not listed draws no pattern. Colours are adapted even when the lattice is
// incomplete and the painting stops there.
void TRecipLattice::Draw(QPainter& p) {
  const bool dark = p.background().color().redF() < 0.4;
  gPatternDarkMode = dark;
  const bool inDiffractionWindow = WindowKindOf(window) == FourCC("DfrW");
  if (!inDiffractionWindow) AdaptColoursToBackground(*this, dark);
  if (!complete) return;
  // The table is built at the first painting that needs it, and tested again afterwards because
  // building may fail.
  if (!mReflections && (!CreateReciprocalLattice() || !mReflections || !complete)) return;

  const QRect area = DrawingRectangle(*this);
  const int w = area.width(), h = area.height();
  // A camera length of -1 means not yet set; the first painting derives it from the width, so w =
  // 500 gives 0.004.
  if (mCameraLength == -1.0f) {
    mCameraLength = 2.0f / float(w);
    mDiskRadiusReciprocal = (mDiskRadius * 0.001f / mWavelength) * (float(w) * 0.5f);
    magnification = 1.0;
  }
  mCenterHandle = CenterHandleAround(mCenter);
  // The background is filled before anything else is drawn, and not when an image is shown, since
  // the fill would hide it.
  if (inDiffractionWindow && !mDrawWhiteOnBlack && !DiffractionWindowShowsBackgroundImage(window)) {
    QRect all(QPoint(0, 0), QPoint(w - 1, h - 1));
    paintRect(p, &all, &mWindowColor);
  }
  // (-1, -1) means that no centre has been chosen; the middle of the area is taken, (250, 200) for
  // 501 x 400. The handle was placed around the old value and has to be moved as well.
  if (mCenter == QPoint(-1, -1)) {
    mCenter = QPoint(int(w * 0.5), int(h * 0.5));
    mCenterHandle = CenterHandleAround(mCenter);
  }
  // Filled only now, because the camera length and centre may have held their -1 markers until the
  // steps above.
  Frame f;
  f.m = PatternMatrix(*this, PatternMatrixUse::Pattern);
  f.L = mCameraLength;
  f.cx = mCenter.x();
  f.cy = mCenter.y();
  f.spot = mDrawWhiteOnBlack ? RGBwhite : mSpotColor;
  if (mShowZoneAxis) DrawZoneAxis(*this, p);
  GetCurrentZoneAxis(f.zone);
  SelectLabelFont(p, 5);
  f.t = SpotLabelSize(magnification);
  switch (mPatternType) {
    case kSADPattern: DrawSpotPattern(*this, p, f); break;
    case kRingPattern: DrawRingPattern(*this, p, f); break;
    case kKCBEDPattern: DrawConvergentBeamPattern(*this, p, f); break;
    default: break;
  }
}

// Moves the centre and its handle only; the positions stored in the reflections follow at the next
// Draw.
void TRecipLattice::Shift(short dh, short dv) {
  mCenter += QPoint(dh, dv);
  mCenterHandle = CenterHandleAround(mCenter);
}

void TRecipLattice::wheelEvent(QWheelEvent* e) {
  if (mLockCameraLength) {
    e->accept();
    return;
  }
  // A delta of 240 scales by 1.2 and one of 120 by about 1.095. Steps that change the scale by
  // less than 1 percent, such as a delta of 13, are ignored.
  const double f = std::pow(1.2, e->angleDelta().y() / 240.0);
  if (std::fabs(1.0 - f) < 0.01) return;
  // Magnification and camera length change together or not at all, which keeps their ratio; the
  // limit stops zooming out at 0.01.
  if (magnification * f > 0.01) {
    magnification *= f;
    mCameraLength = float(mCameraLength * f);
  }
  RepaintOwner(*this);
  e->accept();
}

// Right and bottom are the last pixels inside, so an 800 x 600 window gives (0, 0, 799, 599). With
// a null window the bounds are not set here.
void TRecipLattice::SetWindow(QWidget* w) {
  TObject::SetWindow(w);
  if (w) SetRect(0, 0, short(w->width() - 1), short(w->height() - 1));
}

// Unlike the wheel, this applies no lower limit and asks for no repaint, so the new scale shows at
// the next Draw.
void TRecipLattice::ChangeMagnification(double factor) {
  if (mLockCameraLength) return;
  mCameraLength = float(mCameraLength * factor);
  magnification *= factor;
}
